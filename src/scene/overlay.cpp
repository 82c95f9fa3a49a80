/*
 * Keeps the script's extra pictures as global records: the overlay picture in SLOT_CUTIN, the
 * small screen in SLOT_FRAME_OVERLAY and one overlay per sprite. Each picture is image 1 of name +
 * ".qip" from CHIP_ARCHIVE with a mask name + ".msk". Small-screen and sprite loads skip the
 * reading when the name (compared case-insensitively) and part mask are unchanged. Glides and pans
 * store a start point, a distance, a duration and a start time, and DrawOverlayPic and
 * UpdateViewPan work out the place from the clock on each call. ReloadSmallScreen rebuilds what a
 * saved small-screen record names, and CheckOverlayRecords vets saved records before use.
 */
#include "scene/overlay.h"
#include "scene/scene_blocks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/consts.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "platform/plat_clock.h"

// Each record has a const reference of the same object in view, so other code can read it without
// a way to write it.
SpriteOverlay gSpriteOverlays[SPRITE_OVERLAY_COUNT];
const SpriteOverlay (&view::gSpriteOverlays)[SPRITE_OVERLAY_COUNT] = ::gSpriteOverlays;
SmallScreenState gSmallScreen;
const SmallScreenState& view::gSmallScreen = ::gSmallScreen;
OverlayPic gOverlayPic;
const OverlayPic& view::gOverlayPic = ::gOverlayPic;

namespace {

// A null error is allowed. The name is cut to OVERLAY_NAME_SIZE - 1 = 11 characters, so
// "abcdefghijklmn" with ".msk" becomes "abcdefghijk.msk" and fits the 20-byte field.
void SetFile(OverlayLoadError* error, const char* name, const char* ext) {
    if (error != nullptr) {
        snprintf(error->file, sizeof error->file, "%.*s%s", OVERLAY_NAME_SIZE - 1, name, ext);
    }
}

// Callers pass buffers of OVERLAY_NAME_SIZE + 8 = 20 bytes: at most 11 name characters, a
// 4-character extension and the terminator always fit. The precision also stops at 11 bytes when a
// 12-byte name field has no terminator.
void FormatFile(char* out, size_t size, const char* name, const char* ext) {
    snprintf(out, size, "%.*s%s", OVERLAY_NAME_SIZE - 1, name, ext);
}

// Pins v to the closed range -2^24..2^24, e.g. 20000000 becomes 16777216.
int64_t Clamp(int64_t v) {
    return v < -SCENE_COORD_LIMIT ? -SCENE_COORD_LIMIT
                                  : (v > SCENE_COORD_LIMIT ? SCENE_COORD_LIMIT : v);
}

int32_t InLimit(int64_t v) {
    return v >= -SCENE_COORD_LIMIT && v <= SCENE_COORD_LIMIT;
}

int32_t Width(const SlotRect& r) {
    return r.right - r.left;
}
int32_t Height(const SlotRect& r) {
    return r.bottom - r.top;
}

// 1 when the window w lies inside the picture p (an empty window too).
int32_t WindowInside(const SlotRect& w, const SlotRect& p) {
    // Only the picture's right and bottom are compared, so the picture is taken to start at (0,
    // 0); CheckOverlayRecords refuses saved pictures that do not.
    return w.left >= 0 && w.top >= 0 && w.left <= w.right && w.top <= w.bottom &&
           w.right <= p.right && w.bottom <= p.bottom;
}

// Where a pan stands after fraction f (0..1) of its distance.
int32_t PanAt(int32_t from, int32_t distance, double f) {
    // distance x f is truncated toward zero before it is added, e.g. from 10, distance -7, f 0.5
    // gives -3 and then 7. The sum is clamped to the coordinate range.
    return static_cast<int32_t>(Clamp(from + static_cast<int64_t>(distance * f)));
}

// The fraction of a pan of ms milliseconds done t milliseconds in; a pan of
// no length is done.
double PanFraction(uint32_t t, uint32_t ms) {
    // Returning exactly 1.0 at the end makes distance x f equal distance, so a pan lands on its
    // target. It also keeps ms 0 from dividing by zero.
    if (ms == 0 || t >= ms) {
        return 1.0;
    }
    return static_cast<double>(t) / ms;
}

// How far a glide from `from` to `to` over ms has come t ms in (t < ms).
int32_t GlideStep(int32_t from, int32_t to, uint32_t t, uint32_t ms) {
    // The distance is taken in double so to - from cannot overflow int32. For example, from 100 to
    // 40 with t 250 and ms 1000 gives -60 x 250 / 1000 = -15, so the picture stands at 85.
    double distance = static_cast<double>(to) - from;
    return static_cast<int32_t>(distance * t / ms);
}

void FreeSmallScreenMask() {
    free(gSmallScreen.mask);
    gSmallScreen.mask = nullptr;
    // The size is zeroed with the pointer so no mask size stays without a mask.
    gSmallScreen.maskWidth = 0;
    gSmallScreen.maskHeight = 0;
}

// The mask name + ".msk" of the picture in slot: 1 loaded, 0 missing (no
// such file or image), -1 present but not usable (damaged, or of another
// size than the picture).
int32_t LoadOptionalMask(int32_t slot, const char* name, uint8_t** mask, QipEntry* entry) {
    char file[OVERLAY_NAME_SIZE + 8];
    FormatFile(file, sizeof file, name, ".msk");
    if (LoadSlotMask(slot, 1, file, CHIP_ARCHIVE, mask, entry)) {
        return 1;
    }
    // When the mask load failed but the directory entry can still be read, the file exists and was
    // refused, which is counted as unusable rather than missing.
    QipEntry probe{};
    uint32_t bpp = 0;
    return ReadQipEntry(CHIP_ARCHIVE, file, 1, &probe, &bpp) ? -1 : 0;
}

} // namespace

int LoadOverlayPic(const char* name, int32_t x, int32_t y) {
    // The mask goes before anything is read, so a failed load leaves no mask behind.
    FreeOverlayPicMask();
    // Nothing of the old picture may be drawn through a released mask.
    gOverlayPic.shown = 0;
    char file[OVERLAY_NAME_SIZE + 8];
    FormatFile(file, sizeof file, name, ".qip");
    QipEntry entry{};
    uint32_t bpp = 0;
    if (!LoadQipToSurfaceEx(SLOT_CUTIN, 1, &entry, &bpp, CHIP_ARCHIVE, file)) {
        return 0;
    }
    FormatFile(file, sizeof file, name, ".msk");
    if (!LoadSlotMask(SLOT_CUTIN, 1, file, CHIP_ARCHIVE, &gOverlayPic.mask)) {
        // A picture whose mask failed is not kept: the slot is freed and the picture stays hidden.
        FreeSlot(SLOT_CUTIN);
        return 0;
    }
    // The whole field is zeroed first, so the bytes after the terminator are zero when the record
    // is written out field by field.
    memset(gOverlayPic.name, 0, sizeof gOverlayPic.name);
    snprintf(gOverlayPic.name, sizeof gOverlayPic.name, "%s", name);
    gOverlayPic.x = x;
    gOverlayPic.y = y;
    // The size comes from the image entry, and DrawOverlayPic uses it as the mask plane's size.
    gOverlayPic.w = entry.width;
    gOverlayPic.h = entry.height;
    gOverlayPic.shown = 1;
    return 1;
}

void FreeOverlayPic() {
    if (!gOverlayPic.shown) {
        return;
    }
    // Only a shown picture owns SLOT_CUTIN here; a failed LoadOverlayPic has already released what
    // it held.
    FreeSlot(SLOT_CUTIN);
    FreeOverlayPicMask();
    gOverlayPic.shown = 0;
}

void FreeOverlayPicMask() {
    free(gOverlayPic.mask);
    gOverlayPic.mask = nullptr;
}

void StartOverlayGlide(int32_t x, int32_t y, uint32_t ms, uint32_t start) {
    // The glide starts from the current place. With ms 0, the next DrawOverlayPic sees t >= 0 and
    // jumps to the target.
    gOverlayPic.moving = 1;
    gOverlayPic.start = start;
    gOverlayPic.toX = x;
    gOverlayPic.toY = y;
    gOverlayPic.fromX = gOverlayPic.x;
    gOverlayPic.fromY = gOverlayPic.y;
    gOverlayPic.ms = ms;
}

int32_t IsOverlayPicSettled() {
    return !gOverlayPic.shown || !gOverlayPic.moving ? 1 : 0;
}

void DrawOverlayPic(uint32_t now) {
    OverlayPic& o = gOverlayPic;
    if (!o.shown) {
        return;
    }
    if (o.moving) {
        // Unsigned subtraction keeps the elapsed time right across a clock wrap: start 0xFFFFFF00
        // and now 0x100 give 512 ms.
        uint32_t t = now - o.start;
        if (t >= o.ms) {
            o.x = o.toX;
            o.y = o.toY;
            o.moving = 0;
        } else {
            // trunc(distance x t / ms): the product first, so a place that
            // is a whole pixel is not cut to the one before.
            o.x = o.fromX + GlideStep(o.fromX, o.toX, t, o.ms);
            o.y = o.fromY + GlideStep(o.fromY, o.toY, t, o.ms);
        }
    }
    // The glide still advances without a mask; only the drawing is skipped.
    if (o.mask == nullptr) {
        return;
    }
    int32_t w = static_cast<int32_t>(o.w);
    int32_t h = static_cast<int32_t>(o.h);
    MaskPlane plane = {o.mask, w, h};
    BlendSurface({w, h}, {o.x, o.y}, {0, 0}, SLOT_FRAME, SLOT_FRAME, SLOT_CUTIN, {o.x, o.y}, 0,
                 &plane, BLEND_MASK);
}

int LoadSmallScreen(const char* name, int32_t x, int32_t y, uint32_t partMask,
                    OverlayLoadError* error) {
    SmallScreenState& ss = gSmallScreen;
    char file[OVERLAY_NAME_SIZE + 8];
    FormatFile(file, sizeof file, name, ".qip");
    QipEntry entry{};
    uint32_t bpp = 0;
    // Bounding width and height by 2^24 keeps left + w within int32, since a clamped left is also
    // at most 2^24.
    if (!ReadQipEntry(CHIP_ARCHIVE, file, 1, &entry, &bpp) || entry.width > SCENE_COORD_LIMIT ||
        entry.height > SCENE_COORD_LIMIT) {
        SetFile(error, name, ".qip");
        return 0;
    }
    // Case-insensitive, so "Room" after "ROOM" reuses the loaded picture. The name is cleared
    // before loading, so a failure leaves it empty and the next call reads the files again.
    if (strncasecmp(name, ss.name, sizeof ss.name) != 0 || partMask != ss.partMask) {
        FreeSmallScreenMask();
        memset(ss.name, 0, sizeof ss.name);
        ss.partMask = partMask;
        if (!LoadQipComposite(SLOT_FRAME_OVERLAY, partMask, CHIP_ARCHIVE, file)) {
            SetFile(error, name, ".qip");
            return 0;
        }
        QipEntry maskEntry{};
        // A missing mask (0) is accepted and the picture is drawn without one; only a mask that
        // exists but cannot be used fails the load.
        if (LoadOptionalMask(SLOT_FRAME_OVERLAY, name, &ss.mask, &maskEntry) < 0) {
            SetFile(error, name, ".msk");
            return 0;
        }
        ss.maskWidth = static_cast<int32_t>(maskEntry.width);
        ss.maskHeight = static_cast<int32_t>(maskEntry.height);
        snprintf(ss.name, sizeof ss.name, "%s", name);
    }
    // Every successful call resets the window to the whole picture and places the screen at the
    // clamped (x, y), even when the picture was reused.
    int32_t w = static_cast<int32_t>(entry.width);
    int32_t h = static_cast<int32_t>(entry.height);
    ss.entry = entry;
    ss.picture = {0, 0, w, h};
    ss.src = {0, 0, w, h};
    int32_t left = static_cast<int32_t>(Clamp(x));
    int32_t top = static_cast<int32_t>(Clamp(y));
    ss.dst = {left, top, left + w, top + h};
    ss.shown = 1;
    return 1;
}

int ReloadSmallScreen() {
    SmallScreenState& ss = gSmallScreen;
    // The mask pointer in a record from a save owns nothing, so it is dropped rather than freed.
    ss.mask = nullptr;
    ss.maskWidth = 0;
    ss.maskHeight = 0;
    // An empty name means no small screen was loaded, so there is nothing to rebuild.
    if (ss.name[0] == '\0') {
        return 1;
    }
    char file[OVERLAY_NAME_SIZE + 8];
    FormatFile(file, sizeof file, ss.name, ".qip");
    QipEntry entry{};
    uint32_t bpp = 0;
    // The saved window was set for the picture the record names: a picture
    // of another size is not the one the game was saved with.
    if (!ReadQipEntry(CHIP_ARCHIVE, file, 1, &entry, &bpp) ||
        static_cast<int64_t>(entry.width) != ss.picture.right ||
        static_cast<int64_t>(entry.height) != ss.picture.bottom ||
        !LoadQipComposite(SLOT_FRAME_OVERLAY, ss.partMask, CHIP_ARCHIVE, file)) {
        return 0;
    }
    QipEntry maskEntry{};
    int32_t mask = LoadOptionalMask(SLOT_FRAME_OVERLAY, ss.name, &ss.mask, &maskEntry);
    if (mask < 0) {
        return 0;
    }
    ss.maskWidth = static_cast<int32_t>(maskEntry.width);
    ss.maskHeight = static_cast<int32_t>(maskEntry.height);
    return 1;
}

void ShowSmallScreen(int32_t shown) {
    gSmallScreen.shown = shown != 0 ? 1u : 0u;
}

int32_t SetSmallScreenWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    SmallScreenState& ss = gSmallScreen;
    // The sums are taken in int64 so x + width cannot overflow. For example, on a 640 x 480
    // picture, window (600, 0, 50, 100) has right 650 > 640 and is refused.
    int64_t right = static_cast<int64_t>(x) + width;
    int64_t bottom = static_cast<int64_t>(y) + height;
    if (x < 0 || y < 0 || width < 0 || height < 0 || right > ss.picture.right ||
        bottom > ss.picture.bottom) {
        ss.shown = 0;
        return 0;
    }
    ss.src = {x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
    // The screen rectangle keeps its top-left and takes the window's size, keeping dst the same
    // size as src.
    ss.dst.right = ss.dst.left + width;
    ss.dst.bottom = ss.dst.top + height;
    return 1;
}

int32_t SmallScreenWindowFits(int32_t x, int32_t y) {
    const SmallScreenState& ss = gSmallScreen;
    SlotRect w = {x, y, 0, 0};
    // The current window size is kept. For example, a 200-wide window on a 640-wide picture at x
    // 450 has right 650 and does not fit; a negative x or y is caught by WindowInside.
    int64_t right = static_cast<int64_t>(x) + Width(ss.src);
    int64_t bottom = static_cast<int64_t>(y) + Height(ss.src);
    if (right > ss.picture.right || bottom > ss.picture.bottom) {
        return 0;
    }
    w.right = static_cast<int32_t>(right);
    w.bottom = static_cast<int32_t>(bottom);
    return WindowInside(w, ss.picture);
}

void StartSmallScreenMove(int32_t dx, int32_t dy, uint32_t ms, uint32_t now) {
    SmallScreenState& ss = gSmallScreen;
    ss.moveFromX = ss.dst.left;
    ss.moveFromY = ss.dst.top;
    // The distance stops at the edge of the coordinate range.
    ss.moveDx = static_cast<int32_t>(Clamp(static_cast<int64_t>(ss.dst.left) + dx) - ss.dst.left);
    ss.moveDy = static_cast<int32_t>(Clamp(static_cast<int64_t>(ss.dst.top) + dy) - ss.dst.top);
    ss.moveMs = ms;
    ss.moveStart = now;
    // With ms 0 this call does not set moving.
    if (ms != 0) {
        ss.moving = 1;
    }
}

int32_t StartSmallScreenScroll(int32_t x, int32_t y, uint32_t ms, uint32_t now) {
    SmallScreenState& ss = gSmallScreen;
    // Without a picture there is nothing to scroll over.
    if (ss.name[0] == '\0') {
        return 1;
    }
    // The window is read from the picture all the way: a target outside it
    // would read past the picture and its mask.
    if (ms != 0 && !SmallScreenWindowFits(x, y)) {
        ss.shown = 0;
        return 0;
    }
    // The stored distance is from the window's current top-left, and StepPan adds it back to
    // scrollFrom.
    ss.scrollDx = x - ss.src.left;
    ss.scrollDy = y - ss.src.top;
    ss.scrollMs = ms;
    ss.scrollFromX = ss.src.left;
    ss.scrollFromY = ss.src.top;
    ss.scrollStart = now;
    if (ms != 0) {
        ss.scrolling = 1;
    }
    return 1;
}

// One step of a timed pan: r (w x h) at its point t ms into the ms the pan
// takes, or at the end when the small screen is hidden. 1 while the pan goes
// on, 0 once it has arrived.
int32_t StepPan(SlotRect* r, int32_t w, int32_t h, uint32_t t, uint32_t ms, int32_t fromX,
                int32_t dx, int32_t fromY, int32_t dy, int32_t shown) {
    double f = shown ? PanFraction(t, ms) : 1.0;
    r->left = PanAt(fromX, dx, f);
    r->top = PanAt(fromY, dy, f);
    r->right = r->left + w;
    r->bottom = r->top + h;
    return f < 1.0;
}

void UpdateViewPan() {
    SmallScreenState& ss = gSmallScreen;
    // The clock is read once, so the scroll and the move step to the same time.
    uint32_t now = PlatGetTime();
    if (ss.scrolling &&
        !StepPan(&ss.src, Width(ss.dst), Height(ss.dst), now - ss.scrollStart, ss.scrollMs,
                 ss.scrollFromX, ss.scrollDx, ss.scrollFromY, ss.scrollDy, ss.shown)) {
        ss.scrolling = 0;
    }
    if (ss.moving && !StepPan(&ss.dst, Width(ss.src), Height(ss.src), now - ss.moveStart, ss.moveMs,
                              ss.moveFromX, ss.moveDx, ss.moveFromY, ss.moveDy, ss.shown)) {
        ss.moving = 0;
    }
}

int LoadSpriteOverlay(int32_t sprite, const char* name, int32_t x, int32_t y,
                      OverlayLoadError* error) {
    if (sprite < 0 || sprite >= SPRITE_OVERLAY_COUNT) {
        return 0;
    }
    SpriteOverlay& o = gSpriteOverlays[sprite];
    // The offsets are taken even when the load below fails.
    o.dx = x;
    o.dy = y;
    // The name is cleared before loading, so a failed load makes the next call read the files
    // again. Note that w and h may already hold the new picture's size when only the mask failed.
    if (strncasecmp(name, o.name, sizeof o.name) != 0) {
        free(o.mask);
        o.mask = nullptr;
        memset(o.name, 0, sizeof o.name);
        char file[OVERLAY_NAME_SIZE + 8];
        FormatFile(file, sizeof file, name, ".qip");
        QipEntry entry{};
        uint32_t bpp = 0;
        if (!LoadQipToSurfaceEx(SLOT_CHAR_OVERLAY + sprite, 1, &entry, &bpp, CHIP_ARCHIVE, file)) {
            SetFile(error, name, ".qip");
            return 0;
        }
        o.w = static_cast<int32_t>(entry.width);
        o.h = static_cast<int32_t>(entry.height);
        FormatFile(file, sizeof file, name, ".msk");
        if (!LoadSlotMask(SLOT_CHAR_OVERLAY + sprite, 1, file, CHIP_ARCHIVE, &o.mask)) {
            SetFile(error, name, ".msk");
            return 0;
        }
        snprintf(o.name, sizeof o.name, "%s", name);
    }
    o.shown = 1;
    return 1;
}

void ShowSpriteOverlay(int32_t sprite, int32_t shown) {
    if (sprite < 0 || sprite >= SPRITE_OVERLAY_COUNT) {
        return;
    }
    gSpriteOverlays[sprite].shown = shown != 0 ? 1u : 0u;
}

int32_t CheckOverlayRecords(const SmallScreenState& small, const OverlayPic& pic,
                            const SpriteOverlay* sprites) {
    const SmallScreenState& ss = small;
    // Each name must end inside its 12 bytes, since the loaders later read it as a string with
    // strncasecmp and snprintf.
    if (memchr(ss.name, '\0', sizeof ss.name) == nullptr ||
        memchr(pic.name, '\0', sizeof pic.name) == nullptr) {
        return 0;
    }
    if (ss.picture.left != 0 || ss.picture.top != 0 || !WindowInside(ss.src, ss.picture) ||
        !InLimit(ss.picture.right) || !InLimit(ss.picture.bottom)) {
        return 0;
    }
    // The move targets are summed in int64, so a huge saved distance is caught instead of
    // overflowing.
    const int64_t coords[] = {ss.dst.left,
                              ss.dst.top,
                              ss.moveFromX,
                              ss.moveFromY,
                              static_cast<int64_t>(ss.moveFromX) + ss.moveDx,
                              static_cast<int64_t>(ss.moveFromY) + ss.moveDy,
                              pic.x,
                              pic.y,
                              pic.fromX,
                              pic.fromY,
                              pic.toX,
                              pic.toY};
    for (int64_t c : coords) {
        if (!InLimit(c)) {
            return 0;
        }
    }
    // UpdateViewPan sizes each rectangle from the other, so they must match.
    if (static_cast<int64_t>(ss.dst.right) - ss.dst.left != Width(ss.src) ||
        static_cast<int64_t>(ss.dst.bottom) - ss.dst.top != Height(ss.src)) {
        return 0;
    }
    if (ss.scrolling) {
        int64_t toX = static_cast<int64_t>(ss.scrollFromX) + ss.scrollDx;
        int64_t toY = static_cast<int64_t>(ss.scrollFromY) + ss.scrollDy;
        if (!InLimit(ss.scrollFromX) || !InLimit(ss.scrollFromY) || !InLimit(toX) ||
            !InLimit(toY)) {
            return 0;
        }
        int32_t w = Width(ss.src);
        int32_t h = Height(ss.src);
        // A scroll's windows move in a straight line between these two, so when both ends lie
        // inside the picture, every step between them does too.
        SlotRect from = {ss.scrollFromX, ss.scrollFromY, ss.scrollFromX + w, ss.scrollFromY + h};
        SlotRect to = {static_cast<int32_t>(toX), static_cast<int32_t>(toY),
                       static_cast<int32_t>(toX) + w, static_cast<int32_t>(toY) + h};
        if (!WindowInside(from, ss.picture) || !WindowInside(to, ss.picture)) {
            return 0;
        }
    }
    for (int32_t i = 0; i < SPRITE_OVERLAY_COUNT; ++i) {
        const SpriteOverlay& o = sprites[i];
        // Sprite offsets must fit in 16 bits.
        if (memchr(o.name, '\0', sizeof o.name) == nullptr || o.dx < INT16_MIN ||
            o.dx > INT16_MAX || o.dy < INT16_MIN || o.dy > INT16_MAX) {
            return 0;
        }
    }
    return 1;
}
