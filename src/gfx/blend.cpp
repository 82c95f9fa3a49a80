/*
 * Blends a rectangle of B over A into a destination slot. BlendSurface first caps the alpha and
 * clips the rectangle against the destination in ClipToDestination. It then picks one of four
 * kernels by bits per pixel and gDisplay.mmx, and every kernel runs RunBlend. RunBlend resolves
 * the slots, checks the clipped geometry with CanDraw and notes the written rectangle. It then
 * builds per-channel row parameters from the display format, chooses a plain or packed row
 * function, copies any source that overlaps the destination, and calls the row function once per
 * line. PlanBlend runs the same clip and checks without drawing.
 */
#include "gfx/blend.h"

#include <vector>

#include "gfx/blend_rows.h"
#include "gfx/display.h"
#include "gfx/slots.h"
#include "gfx/gfx_blocks.h"

namespace {

constexpr int32_t kSpareBytes = 16; // after a copied source, for the packed loads

// Null for an index outside 0..SLOT_COUNT-1 or a slot holding null, so each caller's single null
// test covers both.
Surface* SlotSurface(int32_t slot) {
    return slot >= 0 && slot < SLOT_COUNT ? gDisplay.slot[slot] : nullptr;
}

// 1 when the w x h rectangle at (x, y) lies inside the surface.
int RectFits(const Surface* s, int64_t x, int64_t y, int64_t w, int64_t h) {
    // Sums are taken in 64 bits so x + w cannot wrap. For example, x = 600 and w = 100 on a
    // 640-wide surface give 700 > 640, which fails.
    return x >= 0 && y >= 0 && x + w <= s->width && y + h <= s->height;
}

// Two w x h rectangles share a pixel only when the intervals cross on both axes; rectangles whose
// edges just touch (q.x == p.x + w) count as apart.
int Overlaps(const BlendPos& p, const BlendPos& q, int32_t w, int32_t h) {
    return int64_t(p.x) < int64_t(q.x) + w && int64_t(q.x) < int64_t(p.x) + w &&
           int64_t(p.y) < int64_t(q.y) + h && int64_t(q.y) < int64_t(p.y) + h;
}

// For each channel c (0 blue, 1 green, 2 red), fills the field mask, the shift and the largest
// field value. For example, a green mask 0x07E0 with shift 5 gives a max of 0x3F = 63.
void PrepareParams(const Surface* b, uint32_t alpha, uint32_t flags, BlendRowParams* p) {
    const PixelFormatInfo& f = gDisplay.pixelFormat;
    int32_t bpp = b->format.bpp;
    // At 16 bits the display masks are cut to the pixel's two bytes.
    uint32_t pixelMask = bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    p->alpha = alpha;
    p->flags = flags;
    p->bytes = bpp / 8;
    const uint32_t masks[3] = {f.blueMask, f.greenMask, f.redMask};
    const uint8_t shifts[3] = {f.blueShift, f.greenShift, f.redShift};
    for (int c = 0; c < 3; ++c) {
        p->mask[c] = masks[c] & pixelMask;
        p->shift[c] = shifts[c];
        p->max[c] = p->mask[c] >> shifts[c];
    }
    // The key compares the whole pixel at 16 bits and the three colour bytes
    // at 24 and 32 bits, so the fourth byte never decides.
    p->keyMask = bpp == 16 ? 0xFFFFu : 0xFFFFFFu;
    // The key is B's, since only B's key pixels let A through.
    p->key = b->colorKey & p->keyMask;
}

// A source row block read whole before the destination changes.
struct SourceCopy {
    std::vector<uint8_t> bytes;
    const uint8_t* base;
    int64_t pitch;
};

// Packs h rows of w pixels from at into one buffer with pitch w * bytes per pixel. For example, w
// = 10 at 4 bytes gives pitch 40 and a buffer of 40 * h + 16 bytes.
void CopySource(const Surface* s, const BlendPos& at, int32_t w, int32_t h, SourceCopy* out) {
    size_t row = size_t(w) * SurfaceBytesPerPixel(s);
    out->bytes.resize(row * size_t(h) + kSpareBytes);
    for (int32_t y = 0; y < h; ++y) {
        memcpy(out->bytes.data() + row * size_t(y), SurfacePixelAt(s, at.x, at.y + y), row);
    }
    out->base = out->bytes.data();
    out->pitch = int64_t(row);
}

// The row used when packed is off or CanBlendPacked rejects the format.
void BlendPixelsRow(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                    const uint8_t* m, int32_t w) {
    BlendPixelsPlain(p, d, a, b, m, w);
}

// The checks every kernel makes on a clipped, non-empty rectangle: 1 when it
// can be drawn safely.
int CanDraw(const Surface* d, const Surface* a, const Surface* b, const BlendSize& size,
            const BlendPos& posA, const BlendPos& posB, const BlendPos& dstPos,
            const MaskPlane* mask, uint32_t flags) {
    int32_t w = size.w, h = size.h;
    // Each row function steps through all three surfaces with one pixel size, taken from B's
    // format.
    if (a->format.bpp != d->format.bpp || b->format.bpp != d->format.bpp) {
        return 0;
    }
    // Needed after clipping too, because clipping looks only at the destination; a source
    // rectangle may still stick out of A or B.
    if (!RectFits(d, dstPos.x, dstPos.y, w, h) || !RectFits(a, posA.x, posA.y, w, h) ||
        !RectFits(b, posB.x, posB.y, w, h)) {
        return 0;
    }
    if (flags & BLEND_MASK) {
        // The row pointer advances by mask->width, so it must equal B's width. RectFits on B then
        // keeps posB.x + w inside each mask row, and only the row count needs checking.
        if (!mask || !mask->bytes || mask->width != b->width ||
            int64_t(posB.y) + h > int64_t(mask->height)) {
            return 0;
        }
    }
    return 1;
}

// The work every kernel shares: checks, locks (plain memory here), row
// addresses; row does the pixels.
int32_t RunBlend(const BlendSize& size, const BlendPos& posA, const BlendPos& posB, int32_t dstSlot,
                 int32_t aSlot, int32_t bSlot, const BlendPos& dstPos, uint32_t alpha,
                 const MaskPlane* mask, uint32_t flags, int packed) {
    // The kernels are public and may be called without BlendSurface, so they resolve and check
    // everything again.
    Surface* d = SlotSurface(dstSlot);
    Surface* a = SlotSurface(aSlot);
    Surface* b = SlotSurface(bSlot);
    if (!d || !a || !b) {
        return 0;
    }
    int32_t w = size.w, h = size.h;
    // An empty size succeeds without touching any surface.
    if (w <= 0 || h <= 0) {
        return 1;
    }
    if (!CanDraw(d, a, b, size, posA, posB, dstPos, mask, flags)) {
        return 0;
    }
    // The rectangle passed is left, top, right, bottom, with right and bottom exclusive (x + w, y
    // + h).
    NoteSlotWrite(dstSlot, {dstPos.x, dstPos.y, dstPos.x + w, dstPos.y + h});
    BlendRowParams p{};
    // Capped here as well, for callers that reach a kernel directly.
    PrepareParams(b, alpha > BLEND_ALPHA_MAX ? BLEND_ALPHA_MAX : alpha, flags, &p);
    BlendRowFn row = BlendPixelsRow;
    // Only the packed kernels pass packed = 1.
    if (packed && CanBlendPacked(p)) {
        // At 24 and 32 bits, CanBlendPacked requires every channel to be a whole low byte.
        if (d->format.bpp == 16) {
            row = BlendRow16Packed;
        } else {
            // Rows narrower than one wide step go straight to the SSE2 rows.
            row = p.bytes == 4 && w >= 8 && UseBlendWideRows() ? BlendRow32Wide : BlendRow32Packed;
        }
    }

    // The copies live until the function returns, so baseA and baseB stay valid through the row
    // loop.
    SourceCopy copyA, copyB;
    const uint8_t* baseA = SurfacePixelAt(a, posA.x, posA.y);
    const uint8_t* baseB = SurfacePixelAt(b, posB.x, posB.y);
    int64_t pitchA = a->pitch, pitchB = b->pitch;
    // A source is copied only when it is the destination at another, overlapping position. For
    // example, posA (0,0), dstPos (2,0) and w = 4 overlap. At the very same position each pixel is
    // read where it is written, so no copy is needed.
    if (a == d && (posA.x != dstPos.x || posA.y != dstPos.y) && Overlaps(posA, dstPos, w, h)) {
        CopySource(a, posA, w, h, &copyA);
        baseA = copyA.base;
        pitchA = copyA.pitch;
    }
    if (b == d && (posB.x != dstPos.x || posB.y != dstPos.y) && Overlaps(posB, dstPos, w, h)) {
        CopySource(b, posB, w, h, &copyB);
        baseB = copyB.base;
        pitchB = copyB.pitch;
    }
    // The mask starts at B's pixel (posB.x, posB.y), because the plane is laid out like B.
    const uint8_t* maskRow =
        (flags & BLEND_MASK) ? mask->bytes + int64_t(posB.y) * mask->width + posB.x : nullptr;
    for (int32_t j = 0; j < h; ++j) {
        row(p, SurfacePixelAt(d, dstPos.x, dstPos.y + j), baseA + pitchA * j, baseB + pitchB * j,
            maskRow, w);
        if (maskRow) {
            maskRow += mask->width;
        }
    }
    return 1;
}

// Clips the rectangle against the destination d, on copies in 64 bits so
// nothing wraps. 1 with *out the clipped rectangle; 0 when nothing is left
// (*result 1) or a source position leaves the 32-bit range (*result 0).
int ClipToDestination(const Surface* d, const BlendSize& size, const BlendPos& posA,
                      const BlendPos& posB, const BlendPos& dstPos, BlendPlan* out,
                      int32_t* result) {
    *result = 1;
    // For example, dx = -5 and w = 20 give w = 15, ax and bx move up by 5, and dx becomes 0. Then
    // dx = 630 with w = 20 on a 640-wide destination cuts w to 10.
    int64_t w = size.w, h = size.h;
    int64_t ax = posA.x, ay = posA.y, bx = posB.x, by = posB.y, dx = dstPos.x, dy = dstPos.y;
    if (dx < 0) {
        if (w + dx <= 0) {
            return 0;
        }
        w += dx;
        ax -= dx;
        bx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        if (h + dy <= 0) {
            return 0;
        }
        h += dy;
        ay -= dy;
        by -= dy;
        dy = 0;
    }
    if (dx + w > d->width) {
        if (dx >= d->width) {
            return 0;
        }
        w = d->width - dx;
    }
    if (dy + h > d->height) {
        if (dy >= d->height) {
            return 0;
        }
        h = d->height - dy;
    }
    if (w <= 0 || h <= 0) {
        return 0;
    }
    // A source position pushed out of 32 bits lies outside every surface.
    if (ax > INT32_MAX || ay > INT32_MAX || bx > INT32_MAX || by > INT32_MAX) {
        *result = 0;
        // Clipping only moves source positions right and down, so only the upper bound can be
        // passed. This case returns 0, unlike the 1 of a rectangle that is clipped away.
        return 0;
    }
    *out = {{int32_t(w), int32_t(h)},
            {int32_t(ax), int32_t(ay)},
            {int32_t(bx), int32_t(by)},
            {int32_t(dx), int32_t(dy)}};
    return 1;
}

} // namespace

// The four kernels differ only in the packed argument; the bits per pixel come from the surfaces
// themselves.
int32_t BlendSurface16(const BlendSize& size, const BlendPos& posA, const BlendPos& posB,
                       int32_t dstSlot, int32_t aSlot, int32_t bSlot, const BlendPos& dstPos,
                       uint32_t alpha, const MaskPlane* mask, uint32_t flags) {
    return RunBlend(size, posA, posB, dstSlot, aSlot, bSlot, dstPos, alpha, mask, flags, 0);
}

int32_t BlendSurface16Mmx(const BlendSize& size, const BlendPos& posA, const BlendPos& posB,
                          int32_t dstSlot, int32_t aSlot, int32_t bSlot, const BlendPos& dstPos,
                          uint32_t alpha, const MaskPlane* mask, uint32_t flags) {
    return RunBlend(size, posA, posB, dstSlot, aSlot, bSlot, dstPos, alpha, mask, flags, 1);
}

int32_t BlendSurface32(const BlendSize& size, const BlendPos& posA, const BlendPos& posB,
                       int32_t dstSlot, int32_t aSlot, int32_t bSlot, const BlendPos& dstPos,
                       uint32_t alpha, const MaskPlane* mask, uint32_t flags) {
    return RunBlend(size, posA, posB, dstSlot, aSlot, bSlot, dstPos, alpha, mask, flags, 0);
}

int32_t BlendSurface32Mmx(const BlendSize& size, const BlendPos& posA, const BlendPos& posB,
                          int32_t dstSlot, int32_t aSlot, int32_t bSlot, const BlendPos& dstPos,
                          uint32_t alpha, const MaskPlane* mask, uint32_t flags) {
    return RunBlend(size, posA, posB, dstSlot, aSlot, bSlot, dstPos, alpha, mask, flags, 1);
}

int32_t BlendSurface(const BlendSize& size, const BlendPos& posA, const BlendPos& posB,
                     int32_t dstSlot, int32_t aSlot, int32_t bSlot, const BlendPos& dstPos,
                     uint32_t alpha, const MaskPlane* mask, uint32_t flags) {
    // Only the low 16 bits count, then the value is capped: 0x10080 becomes 128, and 300 becomes
    // 255.
    alpha &= 0xFFFF;
    if (alpha > BLEND_ALPHA_MAX) {
        alpha = BLEND_ALPHA_MAX;
    }
    Surface* d = SlotSurface(dstSlot);
    if (!d) {
        return 0;
    }
    BlendPlan c;
    int32_t result;
    if (!ClipToDestination(d, size, posA, posB, dstPos, &c, &result)) {
        // Passes on 1 for a rectangle that is clipped away and 0 for a source position out of
        // range.
        return result;
    }
    // Any destination not at 16 bits goes to the 24/32-bit kernels; gDisplay.mmx chooses the
    // packed kernel.
    if (d->format.bpp == 16) {
        return gDisplay.mmx ? BlendSurface16Mmx(c.size, c.posA, c.posB, dstSlot, aSlot, bSlot,
                                                c.dstPos, alpha, mask, flags)
                            : BlendSurface16(c.size, c.posA, c.posB, dstSlot, aSlot, bSlot,
                                             c.dstPos, alpha, mask, flags);
    }
    return gDisplay.mmx ? BlendSurface32Mmx(c.size, c.posA, c.posB, dstSlot, aSlot, bSlot, c.dstPos,
                                            alpha, mask, flags)
                        : BlendSurface32(c.size, c.posA, c.posB, dstSlot, aSlot, bSlot, c.dstPos,
                                         alpha, mask, flags);
}

int32_t PlanBlend(const BlendSize& size, const BlendPos& posA, const BlendPos& posB,
                  int32_t dstSlot, int32_t aSlot, int32_t bSlot, const BlendPos& dstPos,
                  const MaskPlane* mask, uint32_t flags, BlendPlan* plan) {
    *plan = {};
    Surface* d = SlotSurface(dstSlot);
    Surface* a = SlotSurface(aSlot);
    Surface* b = SlotSurface(bSlot);
    BlendPlan c;
    int32_t result;
    // Runs the same clip and CanDraw as BlendSurface and RunBlend, but an empty or clipped-away
    // rectangle yields 0 here because nothing would be drawn. The alpha is not needed, since it
    // never decides whether a pixel is drawn.
    if (!d || !a || !b || !ClipToDestination(d, size, posA, posB, dstPos, &c, &result) ||
        !CanDraw(d, a, b, c.size, c.posA, c.posB, c.dstPos, mask, flags)) {
        return 0;
    }
    *plan = c;
    return 1;
}
