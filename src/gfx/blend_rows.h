// The row kernels of the blend, shared by its plain and packed variants.
// Internal to the blend (gfx/blend.cpp, gfx/blend_packed.cpp).
#pragma once

#include <cstdint>
#include <cstring>

#include "gfx/blend.h"

// What every row of one blend needs, prepared once per call.
struct BlendRowParams {
    uint32_t alpha;    // the constant alpha, 0..255
    uint32_t flags;    // BLEND_KEY, BLEND_MASK, BLEND_ADD
    uint32_t key;      // B's colour key, only its compared bits
    uint32_t keyMask;  // the bits the key comparison covers
    int32_t bytes;     // 2, 3 or 4 bytes per pixel
    uint32_t mask[3];  // blue, green, red field masks of one pixel
    uint32_t shift[3]; // the fields' lowest bits
    uint32_t max[3];   // the channel maxima (mask >> shift)
};

// The weight of a mask byte: 0 keeps A, m counts as m + 1.
inline uint32_t MaskAlpha(uint8_t m) {
    return m ? uint32_t(m) + 1 : 0;
}

// One pixel by the blend's rule; every kernel gives exactly this.
inline uint32_t BlendPixel(const BlendRowParams& p, uint32_t pa, uint32_t pb, uint32_t alpha) {
    if ((p.flags & BLEND_KEY) && (pb & p.keyMask) == p.key) {
        return pa;
    }
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        uint32_t a = (pa & p.mask[c]) >> p.shift[c];
        uint32_t b = (pb & p.mask[c]) >> p.shift[c];
        uint32_t v;
        if (p.flags & BLEND_ADD) {
            v = a + (b * alpha >> 8);
            if (v > p.max[c]) {
                v = p.max[c];
            }
        } else {
            v = (a * (256 - alpha) + b * alpha) >> 8;
        }
        out |= v << p.shift[c];
    }
    return out;
}

inline uint32_t LoadBlendPixel(const uint8_t* at, int32_t bytes) {
    uint32_t v = 0;
    memcpy(&v, at, size_t(bytes));
    return v;
}

inline void StoreBlendPixel(uint8_t* at, int32_t bytes, uint32_t v) {
    memcpy(at, &v, size_t(bytes));
}

// count pixels from the pixel pointers on, one at a time (m: the mask bytes,
// or NULL for the constant alpha).
inline void BlendPixelsPlain(const BlendRowParams& p, uint8_t* d, const uint8_t* a,
                             const uint8_t* b, const uint8_t* m, int32_t count) {
    int32_t n = p.bytes;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t alpha = m ? MaskAlpha(m[i]) : p.alpha;
        StoreBlendPixel(
            d + i * n, n,
            BlendPixel(p, LoadBlendPixel(a + i * n, n), LoadBlendPixel(b + i * n, n), alpha));
    }
}

// One row of w pixels. m is the mask row, or NULL without BLEND_MASK. The
// packed rows may load 16 bytes from any pixel of a surface row (surfaces
// keep spare bytes after the last row) but store only the row's pixels.
using BlendRowFn = void (*)(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                            const uint8_t* m, int32_t w);

void BlendRow16Packed(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                      const uint8_t* m, int32_t w);
void BlendRow32Packed(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                      const uint8_t* m, int32_t w);
// The 32-bit packed rows in AVX2, eight pixels per step (gfx/blend_wide.cpp):
// the same pixels as BlendPixel, for 4-byte pixels whenever CanBlendPacked
// holds. Call only where UseBlendWideRows says 1.
void BlendRow32Wide(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                    const uint8_t* m, int32_t w);
// 1 when the 32-bit packed blend takes the wide rows: the processor runs
// them and SetBlendWideRows has not switched them off.
int UseBlendWideRows();
// 1 when the packed rows can run on this format (8-bit fields in the low
// three bytes at 24 and 32 bits per pixel; any 16-bit format).
int CanBlendPacked(const BlendRowParams& p);
