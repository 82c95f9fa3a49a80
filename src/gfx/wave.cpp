#include "gfx/wave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/display.h"
#include "gfx/scale.h"
#include "gfx/gfx_blocks.h"

namespace {

constexpr double kFourPi = 12.566370614359172;

// The cut of line i: trunc(sin((phase + i) k) x amplitude), remainder by size.
int32_t WaveOffset(int32_t phase, int32_t i, double k, int32_t amplitude, int32_t size) {
    double v = std::sin((double(phase) + double(i)) * k) * double(amplitude);
    int64_t off = int64_t(v);
    return int32_t(off % size);
}

// One stretched line: the source pixels from..to - 1 over len pixels, the
// sample of each by the resampler's 14-bit steps (a line is never shortened,
// so every sample is a single pixel).
struct WaveLine {
    int32_t from;
    uint64_t step;
    int32_t last; // the last source index, relative to from
};

WaveLine MakeLine(int32_t off, int32_t len) {
    int32_t from = std::max(off, 0), to = std::min(len + off, len);
    uint64_t step = uint64_t(double(to - from) / double(len) * double(SCALE_FIX_ONE));
    return {from, step, to - from - 1};
}

inline int32_t Sample(const WaveLine& l, int32_t j) {
    return l.from +
           int32_t(std::min<uint64_t>((uint64_t(j) * l.step) >> SCALE_FIX_SHIFT, uint64_t(l.last)));
}

// The colour fields the resampler keeps of a pixel.
uint32_t FieldMask(int32_t bpp) {
    const PixelFormatInfo& f = gDisplay.pixelFormat;
    return (f.redMask | f.greenMask | f.blueMask) & (bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu);
}

template <int Bytes> inline void CopyPixel(uint8_t* out, const uint8_t* in, uint32_t keep) {
    uint32_t v = 0;
    memcpy(&v, in, Bytes);
    v &= keep;
    memcpy(out, &v, Bytes);
}

template <int Bytes>
void WaveRows(Surface* dst, const Surface* src, int32_t w, int32_t h, int32_t amplitude,
              int32_t phase) {
    double k = kFourPi / h;
    uint32_t keep = FieldMask(dst->format.bpp);
    for (int32_t i = 0; i < h; ++i) {
        WaveLine l = MakeLine(WaveOffset(phase, i, k, amplitude, w), w);
        uint8_t* out = SurfacePixelAt(dst, 0, i);
        const uint8_t* in = SurfacePixelAt(src, 0, i);
        for (int32_t j = 0; j < w; ++j) {
            CopyPixel<Bytes>(out + size_t(j) * Bytes, in + size_t(Sample(l, j)) * Bytes, keep);
        }
    }
}

// Columns, drawn row by row: each column keeps its own cut and step.
template <int Bytes>
void WaveColumns(Surface* dst, const Surface* src, int32_t w, int32_t h, int32_t amplitude,
                 int32_t phase) {
    double k = kFourPi / w;
    uint32_t keep = FieldMask(dst->format.bpp);
    std::vector<WaveLine> lines(static_cast<size_t>(w));
    for (int32_t i = 0; i < w; ++i) {
        lines[size_t(i)] = MakeLine(WaveOffset(phase, i, k, amplitude, h), h);
    }
    for (int32_t j = 0; j < h; ++j) {
        uint8_t* out = SurfacePixelAt(dst, 0, j);
        for (int32_t i = 0; i < w; ++i) {
            CopyPixel<Bytes>(out + size_t(i) * Bytes,
                             SurfacePixelAt(src, i, Sample(lines[size_t(i)], j)), keep);
        }
    }
}

template <int Bytes>
void DrawWave(Surface* dst, const Surface* src, int32_t vertical, int32_t amplitude,
              int32_t phase) {
    int32_t w = std::min(dst->width, src->width), h = std::min(dst->height, src->height);
    if (vertical) {
        WaveColumns<Bytes>(dst, src, w, h, amplitude, phase);
    } else {
        WaveRows<Bytes>(dst, src, w, h, amplitude, phase);
    }
}

} // namespace

int WaveSurface(int32_t dstSlot, int32_t srcSlot, int32_t vertical, int32_t amplitude,
                int32_t phase) {
    if (!gDisplay.ready || dstSlot < 0 || srcSlot < 0) {
        return 0;
    }
    Surface* dst = GetSlotSurface(dstSlot);
    const Surface* src = GetSlotSurface(srcSlot);
    if (!dst || !src || dst == src || dst->format.bpp != src->format.bpp) {
        return 0;
    }
    switch (dst->format.bpp) {
    case 16:
        DrawWave<2>(dst, src, vertical, amplitude, phase);
        break;
    case 24:
        DrawWave<3>(dst, src, vertical, amplitude, phase);
        break;
    default:
        DrawWave<4>(dst, src, vertical, amplitude, phase);
        break;
    }
    return 1;
}
