#include "gfx/wave.h"

#include <algorithm>
#include <cmath>

#include "gfx/display.h"
#include "gfx/stretch.h"

namespace {

constexpr double kFourPi = 12.566370614359172;

// The cut of line i: trunc(sin((phase + i) k) x amplitude), remainder by size.
int32_t WaveOffset(int32_t phase, int32_t i, double k, int32_t amplitude, int32_t size) {
    double v = std::sin((double(phase) + double(i)) * k) * double(amplitude);
    int64_t off = int64_t(v);
    return int32_t(off % size);
}

} // namespace

int WaveSurface(int32_t dstSlot, int32_t srcSlot, int32_t vertical, int32_t amplitude,
                int32_t phase) {
    if (!gDisplay.ready || dstSlot < 0 || srcSlot < 0)
        return 0;
    Surface* dst = GetSlotSurface(dstSlot);
    const Surface* src = GetSlotSurface(srcSlot);
    if (!dst || !src)
        return 0;
    int32_t w = std::min(dst->width, src->width), h = std::min(dst->height, src->height);
    if (!vertical) {
        double k = kFourPi / h;
        for (int32_t i = 0; i < h; ++i) {
            int32_t off = WaveOffset(phase, i, k, amplitude, w);
            StretchBltSurface(dst, {0, i, w, i + 1}, src,
                              {std::max(off, 0), i, std::min(w + off, w), i + 1});
        }
    } else {
        double k = kFourPi / w;
        for (int32_t i = 0; i < w; ++i) {
            int32_t off = WaveOffset(phase, i, k, amplitude, h);
            StretchBltSurface(dst, {i, 0, i + 1, h}, src,
                              {i, std::max(off, 0), i + 1, std::min(h + off, h)});
        }
    }
    return 1;
}
