// The kernels the composed kinds (21..45) build on: the mosaic, the zoom
// cross-fade, the row jitter, the rule zoom and the two push scrolls.
#include <algorithm>
#include <vector>

#include "base/random.h"
#include "gfx/blend.h"
#include "gfx/slots.h"
#include "gfx/stretch.h"
#include "scene/trans_copy.h"
#include "scene/trans_kernels.h"

namespace {

// The block side of each mosaic step (index 0 is never used).
constexpr int32_t kMosaicBlock[TRANS_MOSAIC_STEPS] = {8,  12, 16, 20, 24, 28, 32, 40, 48,
                                                      40, 36, 32, 28, 24, 20, 16, 12, 8};
// Amplitude and source both turn here: below p = 128 the old scene jitters with amplitude p, from
// 128 on the new scene with 256 - p, so the shake grows and then dies out.
constexpr int32_t kJitterHalf = 128;
// Alpha rises by 8 per step, from 0 at p = 0 to 256 at p = 32.
constexpr int32_t kZoomAlphaStep = 8;

// A negative slot gives null without asking the slot table.
Surface* SlotOrNull(int32_t slot) {
    return slot >= 0 ? GetSlotSurface(slot) : nullptr;
}

// The whole of src blitted onto dst ({0, 0, w, h} both, w x h the
// destination's size).
int BltWhole(int32_t dst, int32_t src, int32_t w, int32_t h) {
    return BltSlot(dst, {0, 0, w, h}, src, {0, 0, w, h});
}

} // namespace

int DrawMosaic(int32_t dst, int32_t src, int32_t step0, int32_t p) {
    Surface* d = SlotOrNull(dst);
    const Surface* s = SlotOrNull(src);
    // The depths must match, because pixels read from the source are filled into the destination
    // as they are.
    if (!d || !s || d->format.bpp != s->format.bpp) {
        return 0;
    }
    p = ClampStep(p, 0, TRANS_MOSAIC_STEPS);
    int32_t w = d->width, h = d->height;
    if (p == 0) {
        // When step0 is the destination itself, the picture is already in place, so the copy is
        // skipped.
        if (step0 != dst) {
            BltWhole(dst, step0, w, h);
        }
        return 1;
    }
    if (p == TRANS_MOSAIC_STEPS) {
        BltWhole(dst, src, w, h);
        return 1;
    }
    // The side grows with p and then shrinks: for example, p = 1 gives 12, p = 8 gives 48, and p =
    // 17 gives 8.
    int32_t b = kMosaicBlock[p];
    for (int32_t y = 0; y < h; y += b) {
        // Blocks start only inside the source, so destination rows and columns past the source
        // keep their pixels.
        if (y >= s->height) {
            break;
        }
        for (int32_t x = 0; x < w && x < s->width; x += b) {
            SlotRect r{x, y, std::min(x + b, w), std::min(y + b, h)};
            // Each block takes the colour of its top-left source pixel; the rectangle is clipped
            // to the destination by the min calls.
            FillSurfaceRect(d, &r, ReadSurfacePixel(s, x, y));
        }
    }
    return 1;
}

int DrawZoomFade(int32_t dst, int32_t newScene, int32_t oldScene, int32_t work, int32_t p) {
    Surface* d = SlotOrNull(dst);
    Surface* wk = SlotOrNull(work);
    if (!d || !wk || !SlotOrNull(newScene) || !SlotOrNull(oldScene)) {
        return 0;
    }
    p = ClampStep(p, 0, TRANS_ZOOM_STEPS);
    int32_t w = d->width, h = d->height;
    // At p = 32, q is 0 and the whole picture is used; at p = 0 the rectangle has zero height and
    // the stretch fails.
    int32_t q = TRANS_ZOOM_STEPS - p;
    if (!BltSlot(work, {0, 0, wk->width, wk->height}, newScene, GetZoomRect(w, h, q))) {
        BltWhole(dst, oldScene, w, h);
        return 0;
    }
    BlendSurface({w, h}, {0, 0}, {0, 0}, dst, oldScene, work, {0, 0}, uint32_t(kZoomAlphaStep * p),
                 nullptr, 0);
    return 1;
}

int DrawJitter(int32_t p, int32_t dst, int32_t newScene, int32_t oldScene) {
    Surface* d = SlotOrNull(dst);
    if (!d || !SlotOrNull(newScene) || !SlotOrNull(oldScene)) {
        return 0;
    }
    p = ClampStep(p, 0, TRANS_JITTER_STEPS);
    if (p == 0) {
        return 1;
    }
    // For example, p = 200 gives a = 56 and jitters the new scene.
    int32_t a = p < kJitterHalf ? p : 2 * kJitterHalf - p;
    int32_t src = p < kJitterHalf ? oldScene : newScene;
    int32_t w = d->width, h = d->height;
    // One entry per row plus the end marker that BltList stops at.
    std::vector<BltEntry> list(size_t(h) + 1);
    for (int32_t y = 0; y < h; ++y) {
        // Half of a is subtracted so that the shifts centre on zero.
        int32_t shift = NextRandom() % a - (a >> 1);
        list[size_t(y)] = {dst, src, {0, y, w, y + 1}, {shift, y, shift + w, y + 1}, 0};
    }
    list[size_t(h)] = {BLT_LIST_END, 0, {}, {}, 0};
    BltList(list.data());
    return 1;
}

int DrawRuleZoom(int32_t dst, int32_t a, int32_t b, int32_t work, int32_t p, const RulePlane* rule,
                 int32_t inverted) {
    if (!rule || !rule->bytes) {
        return 0;
    }
    Surface* d = SlotOrNull(dst);
    Surface* wk = SlotOrNull(work);
    if (!d || !wk) {
        return 0;
    }
    p = ClampStep(p, 0, TRANS_ZOOM_STEPS);
    // Inverted, s grows with p and the stretch fails at p = 32; otherwise it fails at p = 0.
    int32_t s = inverted ? p : TRANS_ZOOM_STEPS - p;
    int32_t w = d->width, h = d->height;
    if (!BltSlot(work, {0, 0, wk->width, wk->height}, a, GetZoomRect(w, h, s))) {
        BltWhole(dst, b, w, h);
        return 0;
    }
    // The work slot is blended in place with B, so it serves as both destination and first source.
    BlendSurface({w, h}, {0, 0}, {0, 0}, work, work, b, {0, 0}, uint32_t(kZoomAlphaStep * s),
                 nullptr, 0);
    MaskPlane mask{rule->bytes, rule->width, rule->height};
    // The destination is also the second source, so the rule plane decides per pixel how much of
    // the previous picture stays.
    BlendSurface({w, h}, {0, 0}, {0, 0}, dst, work, dst, {0, 0}, 0, &mask, BLEND_MASK);
    return 1;
}

int DrawPushVertical(int32_t t, int32_t dst, int32_t a, int32_t b) {
    Surface* d = SlotOrNull(dst);
    if (!d) {
        return 0;
    }
    int32_t w = d->width, h = d->height;
    t = ClampStep(t, 0, h);
    // At t = h the first blit is skipped, and at t = 0 the second. For example, h = 600 and t =
    // 100 take b's rows 100..599 to rows 0..499, and a's rows 0..99 to rows 500..599.
    if (t < h && !BltSlot(dst, {0, 0, w, h - t}, b, {0, t, w, h})) {
        return 0;
    }
    if (t != 0 && !BltSlot(dst, {0, h - t, w, h}, a, {0, 0, w, t})) {
        return 0;
    }
    return 1;
}

int DrawPushHorizontal(int32_t t, int32_t dst, int32_t a, int32_t b) {
    Surface* d = SlotOrNull(dst);
    if (!d) {
        return 0;
    }
    int32_t w = d->width, h = d->height;
    t = ClampStep(t, 0, w);
    // Same split as the vertical push, by columns.
    if (t < w && !BltSlot(dst, {0, 0, w - t, h}, b, {t, 0, w, h})) {
        return 0;
    }
    if (t != 0 && !BltSlot(dst, {w - t, 0, w, h}, a, {0, 0, t, h})) {
        return 0;
    }
    return 1;
}
