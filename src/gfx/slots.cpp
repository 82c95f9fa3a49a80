/*
 * Keeps the numbered image slots (surfaces in gDisplay.slot, plus the back buffer under SLOT_BACK)
 * together with each slot's recorded size and source, and tracks what has been drawn on them.
 * Create, free, upload, put, fill and blit calls change the surfaces and tables, and each drawing
 * path ends in NoteSlotWrite. That call bumps the slot's write count and, through
 * NoteSurfaceWrite, grows the frame slot's dirty rectangles and the back buffer's written rows and
 * serial. Readers drain the frame area with TakeFrameWrites and compare the back serial with the
 * value stored at presentation. RecreateSlots rebuilds every used slot from gSlotInfo and
 * gSlotSource, so those tables must be filled whenever a slot gets an image.
 */
#include "gfx/slots.h"

#include <algorithm>
#include <cstring>

#include "gfx/display.h"
#include "gfx/loaders.h"
#include "gfx/scale.h"
#include "gfx/upload.h"
#include "gfx/gfx_blocks.h"

SlotInfo gSlotInfo[SLOT_COUNT];
// The view:: names are const references to the same arrays and structs, giving other code
// read-only access to state that only this file changes.
const SlotInfo (&view::gSlotInfo)[SLOT_COUNT] = ::gSlotInfo;
SlotSource gSlotSource[SLOT_COUNT];
const SlotSource (&view::gSlotSource)[SLOT_COUNT] = ::gSlotSource;
BackBufferSerial gBackSerial;
const BackBufferSerial& view::gBackSerial = ::gBackSerial;
SlotWrites gSlotWrites;
const SlotWrites& view::gSlotWrites = ::gSlotWrites;

namespace {

int IsSlotNumber(int32_t slot) {
    return slot >= 0 && slot < SLOT_COUNT;
}

// Copies name (NULL counts as "") into a field of SLOT_NAME_SIZE bytes; 0 when
// it does not fit. The name may be the field itself.
int CopyName(char* field, const char* name) {
    if (!name) {
        name = "";
    }
    size_t len = strlen(name);
    if (len >= SLOT_NAME_SIZE) {
        return 0;
    }
    // memmove rather than memcpy because name may be field itself; len + 1 also copies the
    // terminator.
    memmove(field, name, len + 1);
    return 1;
}

int NameFits(const char* name) {
    return !name || strlen(name) < SLOT_NAME_SIZE;
}

// The clipped rectangles of one list entry, in 64 bits so that no
// coordinate can overflow; the caller checks them against the surfaces.
struct Clipped {
    int64_t sl, st, sr, sb;
    int64_t dl, dt, dr, db;
};

// Left and top overhang moves the source start by the same amount as the destination, whatever the
// scale. For example, dstRect.left -5 with srcRect.left 10 gives sl 15 and dl 0. With clipDstRect
// 0 the destination's right and bottom are left as given, and only the source is trimmed.
Clipped ClipEntry(const BltEntry& e, int32_t width, int32_t height, int clipDstRect) {
    Clipped c{e.srcRect.left, e.srcRect.top, e.srcRect.right, e.srcRect.bottom,
              e.dstRect.left, e.dstRect.top, e.dstRect.right, e.dstRect.bottom};
    if (c.dl < 0) {
        c.sl -= c.dl;
        c.dl = 0;
    }
    if (c.dt < 0) {
        c.st -= c.dt;
        c.dt = 0;
    }
    if (c.dr > width) {
        // Example: width 640 and dr 650 take 10 off sr.
        c.sr -= c.dr - width;
        if (clipDstRect) {
            c.dr = width;
        }
    }
    if (c.db > height) {
        c.sb -= c.db - height;
        if (clipDstRect) {
            c.db = height;
        }
    }
    return c;
}

int FitsInt32(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

int ToRect(int64_t l, int64_t t, int64_t r, int64_t b, SlotRect* out) {
    // A coordinate outside int32 after clipping makes the caller skip the entry rather than
    // truncate it.
    if (!FitsInt32(l) || !FitsInt32(t) || !FitsInt32(r) || !FitsInt32(b)) {
        return 0;
    }
    *out = {int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
    return 1;
}

void DestinationSize(int32_t dst, int32_t* width, int32_t* height) {
    // The back buffer's size comes from the display; a slot's size comes from the size recorded by
    // CreateSlot, not from the surface.
    if (dst == SLOT_BACK) {
        *width = gDisplay.width;
        *height = gDisplay.height;
    } else {
        *width = gSlotInfo[dst].width;
        *height = gSlotInfo[dst].height;
    }
}

Surface* SlotSurfaceOf(int32_t slot) {
    if (slot == SLOT_BACK) {
        return gDisplay.back;
    }
    return IsSlotNumber(slot) ? gDisplay.slot[slot] : nullptr;
}

int64_t RectArea(int64_t l, int64_t t, int64_t r, int64_t b) {
    return (r - l) * (b - t);
}

SlotRect JoinRects(const SlotRect& a, const SlotRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

int Contains(const SlotRect& outer, const SlotRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Adds r (already clipped, not empty) to the area: left out where a
// rectangle holds it, taking the place of those it holds, merged into the
// rectangle it grows least when the set is full.
void AddToArea(SlotWriteArea* area, const SlotRect& r) {
    // Compacts in place: rectangles that r holds are dropped, and the rest slide down over them. A
    // rectangle that already holds r makes r add nothing.
    int32_t kept = 0;
    for (int32_t i = 0; i < area->count; ++i) {
        if (Contains(area->rect[i], r)) {
            return;
        }
        if (!Contains(r, area->rect[i])) {
            area->rect[kept++] = area->rect[i];
        }
    }
    area->count = kept;
    if (kept < SLOT_WRITE_RECTS) {
        area->rect[area->count++] = r;
        return;
    }
    // With the set full, r is merged into the rectangle whose area grows least. Example:
    // {0,0,10,10} joined with r {10,0,20,10} becomes {0,0,20,10}, a growth of 200 - 100 = 100.
    int32_t best = 0;
    int64_t bestGrowth = INT64_MAX;
    for (int32_t i = 0; i < kept; ++i) {
        SlotRect j = JoinRects(area->rect[i], r);
        const SlotRect& o = area->rect[i];
        int64_t growth =
            RectArea(j.left, j.top, j.right, j.bottom) - RectArea(o.left, o.top, o.right, o.bottom);
        if (growth < bestGrowth) {
            bestGrowth = growth;
            best = i;
        }
    }
    area->rect[best] = JoinRects(area->rect[best], r);
}

// Notes a write of rect on surface s: the frame area where s is SLOT_FRAME's
// surface, the back buffer's rows and write count where s is the back buffer.
void NoteSurfaceWrite(const Surface* s, const SlotRect& rect) {
    if (!s) {
        return;
    }
    // Clamped to the surface, so kAllOfIt becomes {0, 0, width, height}; a write wholly outside
    // the surface records nothing.
    SlotRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, s->width),
               std::min(rect.bottom, s->height)};
    if (r.right <= r.left || r.bottom <= r.top) {
        return;
    }
    if (s == gDisplay.slot[SLOT_FRAME]) {
        AddToArea(&gSlotWrites.frame, r);
    }
    // Both branches run when the frame slot's surface is the back buffer itself, which CreateSlot
    // sets up when the sizes match.
    if (s == gDisplay.back) {
        ++gBackSerial.count;
        // Equal top and bottom mean no rows are recorded yet (NoteBackBufferPresented sets both to
        // 0), so the first write sets the span instead of widening an empty one.
        if (gSlotWrites.backTop == gSlotWrites.backBottom) {
            gSlotWrites.backTop = r.top;
            gSlotWrites.backBottom = r.bottom;
        } else {
            gSlotWrites.backTop = std::min(gSlotWrites.backTop, r.top);
            gSlotWrites.backBottom = std::max(gSlotWrites.backBottom, r.bottom);
        }
    }
}

// Stands for the whole surface; NoteSurfaceWrite clips it to the real size.
constexpr SlotRect kAllOfIt = {0, 0, INT32_MAX, INT32_MAX};

} // namespace

void NoteSlotWrite(int32_t slot, const SlotRect& rect) {
    // Only numbered slots have a count; the back buffer's writes go to gBackSerial through
    // NoteSurfaceWrite.
    if (IsSlotNumber(slot)) {
        ++gSlotWrites.count[slot];
    }
    NoteSurfaceWrite(SlotSurfaceOf(slot), rect);
}

void NoteSlotWrittenWhole(int32_t slot) {
    NoteSlotWrite(slot, kAllOfIt);
}

uint32_t GetSlotWriteCount(int32_t slot) {
    return IsSlotNumber(slot) ? gSlotWrites.count[slot] : 0;
}

void TakeFrameWrites(SlotWriteArea* out) {
    *out = gSlotWrites.frame;
    // Resetting the count after the copy reports each frame write once.
    gSlotWrites.frame.count = 0;
}

int32_t IsWriteAreaWhole(const SlotWriteArea& area, int32_t width, int32_t height) {
    // Whole only when a single rectangle covers the surface; several rectangles that cover it
    // together still give 0.
    for (int32_t i = 0; i < area.count; ++i) {
        if (Contains(area.rect[i], {0, 0, width, height})) {
            return 1;
        }
    }
    return 0;
}

void GetBackRowsWritten(int32_t* top, int32_t* bottom) {
    *top = gSlotWrites.backTop;
    *bottom = gSlotWrites.backBottom;
}

BackWriteMark SaveBackWrites() {
    return {gBackSerial.count, gSlotWrites.backTop, gSlotWrites.backBottom};
}

// Putting back the serial and rows makes writes made since SaveBackWrites stop counting, so
// IsBackBufferPresented can again return 1 if the saved serial had been presented.
void RestoreBackWrites(const BackWriteMark& mark) {
    gBackSerial.count = mark.count;
    gSlotWrites.backTop = mark.top;
    gSlotWrites.backBottom = mark.bottom;
}

const Surface* PeekSlotSurface(int32_t slot) {
    return SlotSurfaceOf(slot);
}

void ClearSlotTables() {
    memset(gSlotInfo, 0, sizeof gSlotInfo);
    memset(gSlotSource, 0, sizeof gSlotSource);
}

Surface* GetSlotSurface(int32_t slot) {
    if (slot == SLOT_BACK) {
        // Together with the increment inside NoteSurfaceWrite, taking the back buffer raises its
        // serial by two; the whole surface is noted as written because the caller may draw
        // anywhere.
        ++gBackSerial.count; // whoever takes it may draw on it
    }
    NoteSlotWrittenWhole(slot);
    return SlotSurfaceOf(slot);
}

int CreateSlot(int32_t slot, int32_t width, int32_t height) {
    if (!IsSlotNumber(slot) || !gDisplay.ready || !gDisplay.screenOpen) {
        return 0;
    }
    Surface*& s = gDisplay.slot[slot];
    if (s) {
        // Same size keeps the existing surface and its pixels, and records no write.
        if (s->width == width && s->height == height) {
            return 1;
        }
        // The back buffer is shared with the display and must not be destroyed here; only the
        // slot's pointer is dropped.
        if (s != gDisplay.back) {
            DestroySurface(s);
        }
        s = nullptr;
    }
    if (slot == SLOT_FRAME && gDisplay.back && gDisplay.back->width == width &&
        gDisplay.back->height == height) {
        // The frame image of the back buffer's size is the back buffer
        // itself: every finished frame went to the back buffer whole, so
        // drawing it there saves that copy (the copy becomes one onto
        // itself, which moves nothing). Black, as a new surface is.
        s = gDisplay.back;
        FillSurfaceRect(s, nullptr, COLOR_BLACK);
        MarkBackBufferWritten();
    } else {
        // The /n option asked for textures in system memory; every surface
        // here is plain memory already.
        s = CreateSurface(width, height, gDisplay.format);
        if (!s) {
            return 0;
        }
    }
    // The size stored here is what DestinationSize and RecreateSlots read back later.
    gSlotInfo[slot] = {1, width, height};
    s->colorKey = 0;
    NoteSlotWrittenWhole(slot);
    return 1;
}

void FreeSlot(int32_t slot) {
    if (!IsSlotNumber(slot) || !gDisplay.slot[slot]) {
        return;
    }
    // A slot that is the back buffer is only detached.
    if (gDisplay.slot[slot] != gDisplay.back) {
        DestroySurface(gDisplay.slot[slot]);
    }
    gDisplay.slot[slot] = nullptr;
    gSlotInfo[slot].used = 0;
    // With the file name cleared, RecreateSlots has nothing to reload for this slot.
    gSlotSource[slot].file[0] = 0;
}

int UploadPlanarImage(int32_t slot, int32_t width, int32_t height, const uint8_t* planes,
                      uint32_t image, const char* archive, const char* file) {
    Surface* s = IsSlotNumber(slot) ? gDisplay.slot[slot] : nullptr;
    if (!s || !planes || width <= 0 || height <= 0 || s->width < width || s->height < height) {
        return 0;
    }
    // Names are checked before drawing, so a refused upload leaves the surface and its source
    // record unchanged.
    if (!NameFits(archive) || !NameFits(file)) {
        return 0;
    }
    ConvertPlanarRows(s, 0, 0, planes, width, height, 0, 0, width, height, 0);
    NoteSlotWrite(slot, {0, 0, width, height});
    // The top-left pixel of the uploaded image becomes the colour key.
    s->colorKey = ReadSurfacePixel(s, 0, 0);
    SlotSource& src = gSlotSource[slot];
    // Recorded so that RecreateSlots can reload this image with LoadQipToSurface.
    src.kind = SLOT_SOURCE_IMAGE;
    src.image = image;
    src.width = uint32_t(width);
    src.height = uint32_t(height);
    CopyName(src.archive, archive);
    CopyName(src.file, file);
    return 1;
}

int PutPlanarImage(const uint8_t* planes, int32_t slot, int32_t width, int32_t height, int32_t x,
                   int32_t y, uint32_t partMask, int32_t keyed) {
    Surface* s = IsSlotNumber(slot) ? gDisplay.slot[slot] : nullptr;
    if (!s || !planes || width < 0 || height < 0) {
        return 0;
    }
    // Only the part of the image that lies inside the slot is drawn.
    int64_t c0 = std::max<int64_t>(0, -int64_t(x));
    // Example: x -3, width 10, slot width 5 give c0 3 and c1 min(10, 8) = 8, so image columns 3 to
    // 7 land on slot columns 0 to 4.
    int64_t r0 = std::max<int64_t>(0, -int64_t(y));
    int64_t c1 = std::min<int64_t>(width, int64_t(s->width) - x);
    int64_t r1 = std::min<int64_t>(height, int64_t(s->height) - y);
    if (c0 < c1 && r0 < r1) {
        ConvertPlanarRows(s, int32_t(x + c0), int32_t(y + r0), planes, width, height, int32_t(c0),
                          int32_t(r0), int32_t(c1 - c0), int32_t(r1 - r0), keyed);
    }
    // Noted even when nothing was drawn; NoteSurfaceWrite discards an empty rectangle.
    NoteSlotWrite(slot, {int32_t(x + c0), int32_t(y + r0), int32_t(x + c1), int32_t(y + r1)});
    // RecreateSlots then reloads the slot with LoadQipComposite, using this part mask and the
    // archive and file already recorded.
    gSlotSource[slot].kind = SLOT_SOURCE_COMPOSITE;
    gSlotSource[slot].partMask = partMask;
    return 1;
}

int SetSlotColorKey(int32_t slot, uint32_t key) {
    Surface* s = IsSlotNumber(slot) ? gDisplay.slot[slot] : nullptr;
    if (!s) {
        return 0;
    }
    s->colorKey = key;
    return 1;
}

void FillSurface(Surface* surface, uint32_t colorref) {
    if (surface) {
        // The colorref is turned into a pixel through the display's pixel format before filling.
        FillSurfaceRect(surface, nullptr, ConvertColorrefToPixel(gDisplay.pixelFormat, colorref));
    }
}

void FillSlot(int32_t slot, uint32_t colorref) {
    // Through GetSlotSurface, so the whole slot is noted as written.
    FillSurface(GetSlotSurface(slot), colorref);
}

void FillSlotRect(int32_t slot, uint32_t colorref, const SlotRect* rect) {
    Surface* s = IsSlotNumber(slot) ? gDisplay.slot[slot] : nullptr;
    if (s && rect) {
        FillSurfaceRect(s, rect, ConvertColorrefToPixel(gDisplay.pixelFormat, colorref));
        NoteSlotWrite(slot, *rect);
    }
}

int GetSlotDC(int32_t slot, Surface** dc) {
    *dc = GetSlotSurface(slot);
    return *dc ? 1 : 0;
}

void ReleaseSlotDC(int32_t /*slot*/, Surface* /*dc*/) {
    // Drawing went straight into the surface's memory; nothing to hand back.
}

int GetSurfaceSize(int32_t slot, int32_t* width, int32_t* height) {
    Surface* s = IsSlotNumber(slot) ? gDisplay.slot[slot] : nullptr;
    if (!s) {
        return 0;
    }
    *width = s->width;
    *height = s->height;
    return 1;
}

int BltList(const BltEntry* list) {
    // A null list draws nothing; otherwise entries run until one whose dst is BLT_LIST_END.
    for (const BltEntry* e = list; e && e->dst != BLT_LIST_END; ++e) {
        Surface* dst = SlotSurfaceOf(e->dst);
        Surface* src = IsSlotNumber(e->src) ? gDisplay.slot[e->src] : nullptr;
        if (e->dst == SLOT_BACK) {
            // Counted before any check, so a refused entry still moves the serial.
            ++gBackSerial.count; // counted as written, drawn or not
        }
        if (!dst || !src) {
            continue;
        }
        int32_t width, height;
        DestinationSize(e->dst, &width, &height);
        // The copied size comes from the clipped source rectangle, so the destination's right and
        // bottom are not needed.
        Clipped c = ClipEntry(*e, width, height, 0);
        SlotRect s;
        if (!FitsInt32(c.dl) || !FitsInt32(c.dt) || !ToRect(c.sl, c.st, c.sr, c.sb, &s)) {
            continue;
        }
        // A rectangle that leaves either surface, or comes to nothing, is refused.
        if (BltFastSurface(dst, int32_t(c.dl), int32_t(c.dt), src, s,
                           e->flags & BLTFAST_SRCCOLORKEY) &&
            (dst != src || c.dl != s.left || c.dt != s.top)) {
            // The written area is the destination origin plus the source rectangle's size.
            NoteSlotWrite(e->dst, {int32_t(c.dl), int32_t(c.dt), int32_t(c.dl + (s.right - s.left)),
                                   int32_t(c.dt + (s.bottom - s.top))});
        }
    }
    return 1;
}

int StretchBltList(const BltEntry* list) {
    for (const BltEntry* e = list; e && e->dst != BLT_LIST_END; ++e) {
        Surface* dst = SlotSurfaceOf(e->dst);
        Surface* src = IsSlotNumber(e->src) ? gDisplay.slot[e->src] : nullptr;
        if (e->dst == SLOT_BACK) {
            ++gBackSerial.count;
        }
        // Entries whose surfaces differ in bits per pixel are skipped.
        if (!dst || !src || dst->format.bpp != src->format.bpp) {
            continue;
        }
        int32_t width, height;
        DestinationSize(e->dst, &width, &height);
        // Here the destination rectangle is clipped as well, because its size sets the scale.
        Clipped c = ClipEntry(*e, width, height, 1);
        SlotRect s, d;
        // The source is trimmed by what the destination lost, whatever the
        // scale; a trim that leaves the source, or empties either rectangle,
        // draws nothing.
        if (!ToRect(c.sl, c.st, c.sr, c.sb, &s) || !ToRect(c.dl, c.dt, c.dr, c.db, &d) ||
            !IsRectInSurface(src, s) || !IsRectInSurface(dst, d)) {
            continue;
        }
        // Without the filter the colour key (STRETCH_COLORKEY) changes nothing.
        ScaleSurface(s, dst, src, d, nullptr, nullptr, 0, (e->flags & STRETCH_COLORKEY) ? 1 : 0);
        NoteSlotWrite(e->dst, d);
    }
    return 1;
}

int RecreateSlots() {
    for (int32_t i = 0; i < SLOT_COUNT; ++i) {
        if (!gSlotInfo[i].used) {
            continue;
        }
        // Stops at the first slot that fails, leaving later slots not rebuilt.
        if (!CreateSlot(i, gSlotInfo[i].width, gSlotInfo[i].height)) {
            return 0;
        }
        const SlotSource& src = gSlotSource[i];
        if (src.file[0] == 0) {
            // No recorded file means nothing to reload.
            continue; // a work surface: its owner redraws it
        }
        int ok = src.kind == SLOT_SOURCE_COMPOSITE
                     ? LoadQipComposite(i, src.partMask, src.archive, src.file)
                     : LoadQipToSurface(i, src.image, src.archive, src.file);
        if (!ok) {
            return 0;
        }
    }
    return 1;
}

const Surface* PeekBackBuffer() {
    return gDisplay.back;
}

uint32_t GetBackBufferSerial() {
    return gBackSerial.count;
}

void MarkBackBufferWritten() {
    ++gBackSerial.count;
    NoteSurfaceWrite(gDisplay.back, kAllOfIt);
}

int32_t IsBackBufferPresented() {
    // presentedValid keeps zeroed tables, with presented and count both 0, from counting as
    // presented before any frame was.
    return gBackSerial.presentedValid && gBackSerial.presented == gBackSerial.count ? 1 : 0;
}

void NoteBackBufferPresented() {
    // Presenting empties the written-row span, so the next write starts a new one.
    gSlotWrites.backTop = gSlotWrites.backBottom = 0;
    gBackSerial.presented = gBackSerial.count;
    gBackSerial.presentedValid = 1;
}
