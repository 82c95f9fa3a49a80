/*
 * Turns a slot's picture about its centre into another slot, using fixed point with 10 fractional
 * bits. RotateSurface turns the angle into the cosine and sine steps c and s and picks the pixel
 * size. RotatePixels walks the destination rows; each row's source position starts at its left end
 * and moves by (c, s) per column. With wrap, every pixel is range-checked on its own. Without
 * wrap, each strip of rows first finds, per row, the one run of columns whose source lies inside,
 * blacks out the rest, then copies the runs in column tiles.
 */
#include "gfx/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/slots.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kFixOne = 1 << ROTATE_FIX_SHIFT;

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    // C++ division truncates toward zero, so a negative quotient with a remainder is one too high:
    // FloorDiv(-3, 2) has q = -1 and returns -2.
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The columns x of 0 .. w - 1 where lo <= v + x d < hi, as [*a, *b).
void LinearRange(int64_t v, int64_t d, int64_t lo, int64_t hi, int32_t w, int64_t* a, int64_t* b) {
    // Both bounds are ceilings of (bound - v) / d, written as FloorDiv(n + d - 1, d) when d > 0;
    // for d < 0 the inequalities flip. Example: v = -5, d = 2, lo = 0, hi = 10 gives a = 3 (x = 2
    // lands on -1) and b = 8 (x = 7 lands on 9, x = 8 on 11). The clamps keep both in 0 .. w with
    // b >= a, so an empty run has a == b.
    if (d == 0) {
        bool in = v >= lo && v < hi;
        *a = 0;
        *b = in ? w : 0;
    } else if (d > 0) {
        *a = FloorDiv(lo - v + d - 1, d);
        *b = FloorDiv(hi - v + d - 1, d);
    } else {
        *a = FloorDiv(v - hi, -d) + 1;
        *b = FloorDiv(v - lo, -d) + 1;
    }
    *a = std::clamp<int64_t>(*a, 0, w);
    *b = std::clamp<int64_t>(*b, *a, w);
}

// One row of destination pixels with wrap, the source position moving by
// (c, s) per pixel from (fx, fy) (fixed point, 10 fractional bits).
template <int Bytes>
void RotateRowWrapped(uint8_t* out, int32_t w, const Surface* src, int64_t fx, int64_t fy,
                      int64_t c, int64_t s) {
    int32_t ws = src->width, hs = src->height;
    int64_t cx = ws / 2, cy = hs / 2;
    for (int32_t x = 0; x < w; ++x, fx += c, fy += s, out += Bytes) {
        int64_t sx = cx + (fx >> ROTATE_FIX_SHIFT);
        int64_t sy = cy + (fy >> ROTATE_FIX_SHIFT);
        // The shift floors, so negative offsets round down. One size is added or subtracted once;
        // a coordinate still outside after that is drawn black below.
        if (sx < 0) {
            sx += ws;
        } else if (sx >= ws) {
            sx -= ws;
        }
        if (sy < 0) {
            sy += hs;
        } else if (sy >= hs) {
            sy -= hs;
        }
        if (sx >= 0 && sx < ws && sy >= 0 && sy < hs) {
            memcpy(out, src->pixels + sy * src->pitch + sx * Bytes, Bytes);
        } else {
            memset(out, 0, Bytes);
        }
    }
}

constexpr int32_t kStripRows = 16; // rows drawn together, in tiles
constexpr int32_t kTileColumns = 32;

// Rows y0 .. y1 - 1 (at most kStripRows) without wrap. In each row the
// source lies inside for one run of columns: black before and after it,
// copies within, drawn in tiles so that the source a tile reads stays close
// together whatever the angle.
template <int Bytes>
void RotateStrip(Surface* dst, const Surface* src, int32_t y0, int32_t y1, int32_t w, int64_t c,
                 int64_t s, int64_t hx, int64_t hy) {
    constexpr int64_t one = int64_t(1) << ROTATE_FIX_SHIFT;
    int32_t ws = src->width, hs = src->height;
    int64_t cx = ws / 2, cy = hs / 2;
    int64_t from[kStripRows], to[kStripRows], fx0[kStripRows], fy0[kStripRows];
    for (int32_t y = y0; y < y1; ++y) {
        int32_t r = y - y0;
        // X is the leftmost destination column relative to the centre, so fx0 and fy0 are the
        // source offsets at x = 0, and column x adds x c and x s.
        int64_t X = -hx, Y = y - hy;
        fx0[r] = X * c - Y * s;
        fy0[r] = X * s + Y * c;
        int64_t a0, b0, a1, b1;
        // sx = cx + (fx >> 10) lies in 0 .. ws - 1 exactly when fx lies in [-cx * 1024, (ws - cx)
        // * 1024). The run is therefore where the x and y ranges overlap, and the copy loop below
        // needs no bounds checks.
        LinearRange(fx0[r], c, -cx * one, (ws - cx) * one, w, &a0, &b0);
        LinearRange(fy0[r], s, -cy * one, (hs - cy) * one, w, &a1, &b1);
        from[r] = std::max(a0, a1);
        to[r] = std::max(from[r], std::min(b0, b1));
        uint8_t* out = SurfacePixelAt(dst, 0, y);
        memset(out, 0, size_t(from[r]) * Bytes);
        memset(out + to[r] * Bytes, 0, size_t(w - to[r]) * Bytes);
    }
    // Second pass: up to 32 columns of every strip row, then the next 32.
    for (int32_t xb = 0; xb < w; xb += kTileColumns) {
        for (int32_t y = y0; y < y1; ++y) {
            int32_t r = y - y0;
            int64_t x = std::max<int64_t>(xb, from[r]);
            int64_t end = std::min<int64_t>(xb + kTileColumns, to[r]);
            uint8_t* out = SurfacePixelAt(dst, 0, y);
            int64_t fx = fx0[r] + x * c, fy = fy0[r] + x * s;
            for (; x < end; ++x, fx += c, fy += s) {
                int64_t sx = cx + (fx >> ROTATE_FIX_SHIFT), sy = cy + (fy >> ROTATE_FIX_SHIFT);
                memcpy(out + x * Bytes, src->pixels + sy * src->pitch + sx * Bytes, Bytes);
            }
        }
    }
}

template <int Bytes>
void RotatePixels(Surface* dst, const Surface* src, int64_t c, int64_t s, int32_t wrap) {
    int32_t w = std::min(dst->width, src->width), h = std::min(dst->height, src->height);
    int64_t hx = dst->width / 2, hy = dst->height / 2;
    if (wrap) {
        for (int32_t y = 0; y < h; ++y) {
            int64_t X = -hx, Y = y - hy;
            RotateRowWrapped<Bytes>(SurfacePixelAt(dst, 0, y), w, src, X * c - Y * s, X * s + Y * c,
                                    c, s);
        }
        return;
    }
    for (int32_t y = 0; y < h; y += kStripRows) {
        RotateStrip<Bytes>(dst, src, y, std::min(y + kStripRows, h), w, c, s, hx, hy);
    }
}

} // namespace

int RotateSurface(int32_t dstSlot, int32_t srcSlot, int32_t angle, int32_t wrap) {
    Surface* dst = dstSlot >= 0 ? GetSlotSurface(dstSlot) : nullptr;
    const Surface* src = srcSlot >= 0 ? GetSlotSurface(srcSlot) : nullptr;
    if (!dst || !src || dst == src || dst->format.bpp != src->format.bpp) {
        return 0;
    }
    double theta = angle * kRadiansPerDegree;
    // Example: 90 degrees gives c = 0 (the cosine is a tiny positive number, truncated) and s =
    // 1024; 45 degrees gives c = s = 724.
    int64_t c = int64_t(std::trunc(kFixOne * std::cos(theta)));
    int64_t s = int64_t(std::trunc(kFixOne * std::sin(theta)));
    switch (SurfaceBytesPerPixel(dst)) {
    case 2:
        RotatePixels<2>(dst, src, c, s, wrap);
        break;
    case 3:
        RotatePixels<3>(dst, src, c, s, wrap);
        break;
    default:
        RotatePixels<4>(dst, src, c, s, wrap);
        break;
    }
    return 1;
}
