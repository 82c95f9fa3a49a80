/*
 * Copies rectangles between surfaces, choosing one of three ways by the source and destination
 * sizes. StretchBltSurface checks both surfaces and rectangles, then sends equal sizes to
 * BltFastSurface, reductions of 2:1 or more and same-surface stretches to ScaleSurface, and
 * everything else to StretchPoint's one-sample-per-pixel copy. BltSlot takes both surfaces through
 * GetSlotSurface, so each slot counts as written whole. CopySurfaceArea copies the shared top-left
 * area row by row.
 */
#include "gfx/stretch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/display.h"
#include "gfx/scale.h"
#include "gfx/slots.h"
#include "gfx/gfx_blocks.h"

namespace {

// A step of two source pixels per destination pixel or more.
constexpr uint64_t kBoxMinStep = 2 * uint64_t(SCALE_FIX_ONE); // from 2:1 on, blocks are averaged

// Source pixels per destination pixel in fixed point, truncated: 800 into 600 gives 1.333 x
// SCALE_FIX_ONE.
uint64_t StepOf(int32_t size, int32_t count) {
    return uint64_t(double(size) / double(count) * double(SCALE_FIX_ONE));
}

// The bits ScaleSurface keeps of a pixel: its three colour fields.
uint32_t FieldMask(const Surface* s) {
    const PixelFormatInfo& f = gDisplay.pixelFormat;
    // A 16 bpp pixel is masked to its two bytes. A 24 bpp pixel is only ever stored as three
    // bytes, so its fourth byte needs no mask.
    uint32_t pixelMask = s->format.bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    return (f.redMask | f.greenMask | f.blueMask) & pixelMask;
}

// One source pixel per destination pixel: the nearest-below sample of each
// 14-bit step, the source's colour fields kept. Rows that sample the same
// source row as the row before are copies of it.
void StretchPoint(Surface* dst, const SlotRect& d, const Surface* src, const SlotRect& s,
                  uint64_t stepX, uint64_t stepY) {
    int32_t bytes = SurfaceBytesPerPixel(src);
    int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    int32_t dw = d.right - d.left, dh = d.bottom - d.top;
    uint32_t keep = FieldMask(src);
    // Source column of each destination column, computed once for all rows and clamped to sw - 1.
    // Example: sw 3, dw 5, step 0.6 gives columns 0, 0, 1, 1, 2.
    std::vector<int32_t> cols(static_cast<size_t>(dw));
    uint64_t acc = 0;
    for (int32_t i = 0; i < dw; ++i, acc += stepX) {
        cols[size_t(i)] = int32_t(std::min<uint64_t>(acc >> SCALE_FIX_SHIFT, uint64_t(sw - 1)));
    }
    acc = 0;
    int32_t lastRow = -1;
    // lastRow starts at -1, so the first row is always sampled.
    for (int32_t j = 0; j < dh; ++j, acc += stepY) {
        int32_t sy = int32_t(std::min<uint64_t>(acc >> SCALE_FIX_SHIFT, uint64_t(sh - 1)));
        uint8_t* out = SurfacePixelAt(dst, d.left, d.top + j);
        // The same source row with the same column table gives the same pixels, so the row above
        // in the destination is copied.
        if (sy == lastRow) {
            memcpy(out, SurfacePixelAt(dst, d.left, d.top + j - 1), size_t(dw) * bytes);
            continue;
        }
        lastRow = sy;
        const uint8_t* in = SurfacePixelAt(src, s.left, s.top + sy);
        if (bytes == 4) {
            for (int32_t i = 0; i < dw; ++i) {
                uint32_t v;
                memcpy(&v, in + size_t(cols[size_t(i)]) * 4, 4);
                v &= keep;
                memcpy(out + size_t(i) * 4, &v, 4);
            }
        } else if (bytes == 2) {
            uint16_t keep16 = uint16_t(keep);
            for (int32_t i = 0; i < dw; ++i) {
                uint16_t v;
                memcpy(&v, in + size_t(cols[size_t(i)]) * 2, 2);
                v &= keep16;
                memcpy(out + size_t(i) * 2, &v, 2);
            }
        } else {
            for (int32_t i = 0; i < dw; ++i) {
                uint32_t v = 0;
                memcpy(&v, in + size_t(cols[size_t(i)]) * 3, 3);
                v &= keep;
                memcpy(out + size_t(i) * 3, &v, 3);
            }
        }
    }
}

} // namespace

int StretchBltSurface(Surface* dst, const SlotRect& dstRect, const Surface* src,
                      const SlotRect& srcRect) {
    if (!dst || !src || dst->format.bpp != src->format.bpp) {
        return 0;
    }
    if (!IsRectInSurface(dst, dstRect) || !IsRectInSurface(src, srcRect)) {
        return 0;
    }
    int32_t sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    int32_t dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
    // Equal sizes: a plain blit with flags 0, so the colour key is ignored and no bits are masked.
    if (sw == dw && sh == dh) {
        return BltFastSurface(dst, dstRect.left, dstRect.top, src, srcRect, 0);
    }
    uint64_t stepX = StepOf(sw, dw), stepY = StepOf(sh, dh);
    // StretchPoint reads the source while it writes, so a stretch within one surface goes to
    // ScaleSurface, as do block-averaged reductions.
    if (src == dst || stepX >= kBoxMinStep || stepY >= kBoxMinStep) {
        return ScaleSurface(srcRect, dst, src, dstRect, nullptr, nullptr, 0, 0);
    }
    StretchPoint(dst, dstRect, src, srcRect, stepX, stepY);
    return 1;
}

int BltSlot(int32_t dstSlot, const SlotRect& dstRect, int32_t srcSlot, const SlotRect& srcRect) {
    // Negative numbers, SLOT_BACK among them, are refused.
    if (dstSlot < 0 || srcSlot < 0) {
        return 0;
    }
    return StretchBltSurface(GetSlotSurface(dstSlot), dstRect, GetSlotSurface(srcSlot), srcRect);
}

int CopySurfaceArea(Surface* dst, const Surface* src) {
    if (!dst || !src || dst->format.bpp != src->format.bpp) {
        return 0;
    }
    // Copying a surface onto itself changes nothing, so 1 is returned at once.
    if (dst == src) {
        return 1;
    }
    // Example: 800 x 600 into 640 x 480 copies the top-left 640 x 480.
    int32_t w = std::min(dst->width, src->width), h = std::min(dst->height, src->height);
    size_t row = size_t(w) * SurfaceBytesPerPixel(dst);
    for (int32_t y = 0; y < h; ++y) {
        memcpy(SurfacePixelAt(dst, 0, y), SurfacePixelAt(src, 0, y), row);
    }
    return 1;
}
