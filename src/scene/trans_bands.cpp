// The band, line and cascade kernels (kinds 1..4, 7, 9, 11..14, 16): the old
// scene copied in, then runs of the new scene's pixels copied over it.
#include <algorithm>

#include "gfx/slots.h"
#include "gfx/stretch.h"
#include "scene/trans_copy.h"
#include "scene/trans_kernels.h"

namespace {

constexpr int32_t kInterlaceRowSteps = 300;
constexpr int32_t kInterlaceColumnSteps = 400;

// Kind 16 in one row: pixels 2k and W - 1 - 2k for k < p, within the
// clipped width.
template <int Bytes> void CopyInterlacedColumns(const TransCopy& c, int32_t y, int32_t p) {
    uint8_t* d = SurfacePixelAt(c.dst, 0, y);
    const uint8_t* s = SurfacePixelAt(c.src, 0, y);
    for (int32_t k = 0; k < p; ++k) {
        int32_t left = 2 * k, right = c.width - 1 - 2 * k;
        if (left < c.clipW)
            memcpy(d + size_t(left) * Bytes, s + size_t(left) * Bytes, Bytes);
        if (right >= 0 && right < c.clipW)
            memcpy(d + size_t(right) * Bytes, s + size_t(right) * Bytes, Bytes);
    }
}

} // namespace

int BeginTransCopy(int32_t dstSlot, int32_t newSlot, int32_t oldSlot, TransCopy* c) {
    Surface* dst = dstSlot >= 0 ? GetSlotSurface(dstSlot) : nullptr;
    const Surface* src = newSlot >= 0 ? GetSlotSurface(newSlot) : nullptr;
    if (!dst || !src || dst->format.bpp != src->format.bpp)
        return 0;
    const Surface* old = oldSlot >= 0 ? GetSlotSurface(oldSlot) : nullptr;
    if (old)
        CopySurfaceArea(dst, old);
    *c = {dst,
          src,
          SurfaceBytesPerPixel(dst),
          dst->width,
          dst->height,
          std::min(dst->width, src->width),
          std::min(dst->height, src->height)};
    return 1;
}

int DrawBlindsDown(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c))
        return 0;
    p = ClampStep(p, 0, TRANS_BAND);
    int32_t bands = c.height / TRANS_BAND;
    for (int32_t k = 0; k < bands; ++k)
        CopyTransRows(c, TRANS_BAND * k, TRANS_BAND * k + p);
    int32_t top = TRANS_BAND * bands;
    CopyTransRows(c, top, top + std::min(p, c.height % TRANS_BAND));
    return 1;
}

int DrawBlindsUp(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c))
        return 0;
    p = ClampStep(p, 0, TRANS_BAND);
    int32_t h = c.height, bands = h / TRANS_BAND;
    for (int32_t k = 0; k < bands; ++k)
        CopyTransRows(c, h - TRANS_BAND * k - p, h - TRANS_BAND * k);
    int32_t rest = h % TRANS_BAND;
    CopyTransRows(c, rest - std::min(p, rest), rest);
    return 1;
}

int DrawBlindsRight(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c))
        return 0;
    p = ClampStep(p, 0, TRANS_BAND);
    int32_t bands = c.width / TRANS_BAND;
    for (int32_t y = 0; y < c.clipH; ++y)
        for (int32_t j = 0; j < bands; ++j)
            CopyTransRun(c, y, TRANS_BAND * j, TRANS_BAND * j + p);
    return 1;
}

int DrawBlindsLeft(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c))
        return 0;
    p = ClampStep(p, 0, TRANS_BAND);
    int32_t w = c.width, bands = w / TRANS_BAND;
    for (int32_t y = 0; y < c.clipH; ++y)
        for (int32_t j = 0; j < bands; ++j)
            CopyTransRun(c, y, w - TRANS_BAND * j - p, w - TRANS_BAND * j);
    return 1;
}

int DrawInterlaceRows(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c))
        return 0;
    p = ClampStep(p, 0, kInterlaceRowSteps);
    for (int32_t k = 0; k < p; ++k) {
        CopyTransRows(c, 2 * k, 2 * k + 1);
        CopyTransRows(c, c.height - 1 - 2 * k, c.height - 2 * k);
    }
    return 1;
}

int DrawInterlaceColumns(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c))
        return 0;
    p = ClampStep(p, 0, kInterlaceColumnSteps);
    for (int32_t y = 0; y < c.clipH; ++y) {
        if (c.bytes == 2)
            CopyInterlacedColumns<2>(c, y, p);
        else if (c.bytes == 3)
            CopyInterlacedColumns<3>(c, y, p);
        else
            CopyInterlacedColumns<4>(c, y, p);
    }
    return 1;
}

int DrawSlantBlinds(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c))
        return 0;
    p = ClampStep(p, 0, TRANS_BAND);
    for (int32_t y = 0; y < c.clipH; ++y) {
        // (x + y) mod 16 < p: runs of p columns starting where x + y is a
        // multiple of 16, the first one cut at the row's start.
        int32_t first = -(y % TRANS_BAND);
        for (int32_t x = first; x < c.width; x += TRANS_BAND)
            CopyTransRun(c, y, x, std::min(x + p, c.width));
    }
    return 1;
}

int DrawCascadeDown(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c))
        return 0;
    int32_t bands = c.height / TRANS_BAND;
    for (int32_t k = 0; k < bands; ++k) {
        int32_t n = ClampStep(p - k, 0, TRANS_BAND);
        CopyTransRows(c, TRANS_BAND * k, TRANS_BAND * k + n);
    }
    int32_t n = ClampStep(p - bands - 1, 0, c.height % TRANS_BAND);
    CopyTransRows(c, TRANS_BAND * bands, TRANS_BAND * bands + n);
    return 1;
}

int DrawCascadeUp(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c))
        return 0;
    int32_t h = c.height, bands = h / TRANS_BAND;
    for (int32_t k = 0; k < bands; ++k) {
        int32_t n = ClampStep(p - k, 0, TRANS_BAND);
        CopyTransRows(c, h - TRANS_BAND * k - n, h - TRANS_BAND * k);
    }
    int32_t rest = h % TRANS_BAND;
    int32_t n = ClampStep(p - bands - 1, 0, rest);
    CopyTransRows(c, rest - n, rest);
    return 1;
}

int DrawCascadeRight(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c))
        return 0;
    int32_t bands = c.width / TRANS_BAND;
    for (int32_t y = 0; y < c.clipH; ++y)
        for (int32_t j = 0; j < bands; ++j)
            CopyTransRun(c, y, TRANS_BAND * j, TRANS_BAND * j + ClampStep(p - j, 0, TRANS_BAND));
    return 1;
}

int DrawCascadeLeft(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c))
        return 0;
    int32_t w = c.width, bands = w / TRANS_BAND;
    for (int32_t y = 0; y < c.clipH; ++y)
        for (int32_t j = 0; j < bands; ++j)
            CopyTransRun(c, y, w - TRANS_BAND * j - ClampStep(p - j, 0, TRANS_BAND),
                         w - TRANS_BAND * j);
    return 1;
}
