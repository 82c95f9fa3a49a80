#include "gfx/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/slots.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kFixOne = 1 << ROTATE_FIX_SHIFT;

// One row of destination pixels from the source, the source position moving
// by (c, s) per pixel from (fx, fy) (fixed point, 10 fractional bits).
template <int Bytes>
void RotateRow(uint8_t* out, int32_t w, const Surface* src, int64_t fx, int64_t fy, int64_t c,
               int64_t s, int32_t wrap) {
    int32_t ws = src->width, hs = src->height;
    int32_t cx = ws / 2, cy = hs / 2;
    for (int32_t x = 0; x < w; ++x, fx += c, fy += s, out += Bytes) {
        int64_t sx = cx + (fx >> ROTATE_FIX_SHIFT);
        int64_t sy = cy + (fy >> ROTATE_FIX_SHIFT);
        if (wrap) {
            if (sx < 0)
                sx += ws;
            else if (sx >= ws)
                sx -= ws;
            if (sy < 0)
                sy += hs;
            else if (sy >= hs)
                sy -= hs;
        }
        if (sx >= 0 && sx < ws && sy >= 0 && sy < hs)
            memcpy(out, src->pixels + sy * src->pitch + sx * Bytes, Bytes);
        else
            memset(out, 0, Bytes);
    }
}

} // namespace

int RotateSurface(int32_t dstSlot, int32_t srcSlot, int32_t angle, int32_t wrap) {
    Surface* dst = dstSlot >= 0 ? GetSlotSurface(dstSlot) : nullptr;
    const Surface* src = srcSlot >= 0 ? GetSlotSurface(srcSlot) : nullptr;
    if (!dst || !src || dst == src || dst->format.bpp != src->format.bpp)
        return 0;
    double theta = angle * kRadiansPerDegree;
    int64_t c = int64_t(std::trunc(kFixOne * std::cos(theta)));
    int64_t s = int64_t(std::trunc(kFixOne * std::sin(theta)));
    int32_t w = std::min(dst->width, src->width), h = std::min(dst->height, src->height);
    int64_t hx = dst->width / 2, hy = dst->height / 2;
    for (int32_t y = 0; y < h; ++y) {
        int64_t X = -hx, Y = y - hy;
        int64_t fx = X * c - Y * s, fy = X * s + Y * c;
        uint8_t* out = SurfacePixelAt(dst, 0, y);
        switch (SurfaceBytesPerPixel(dst)) {
        case 2:
            RotateRow<2>(out, w, src, fx, fy, c, s, wrap);
            break;
        case 3:
            RotateRow<3>(out, w, src, fx, fy, c, s, wrap);
            break;
        default:
            RotateRow<4>(out, w, src, fx, fy, c, s, wrap);
            break;
        }
    }
    return 1;
}
