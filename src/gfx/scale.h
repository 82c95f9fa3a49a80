// The resampler: a source rectangle of one surface copied into a destination
// rectangle of another of any size.
//
// Stepping is 14-bit fixed point (1.0 = 16384). A reduction of 2:1 or more
// averages blocks of source pixels; the optional bilinear filter mixes four
// samples, truncating without the display's sse flag and rounding with it.
// Byte alpha planes can travel with the picture, and a keyed picture can be
// protected from its key colour bleeding into the filter's mix.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

constexpr int32_t SCALE_FIX_SHIFT = 14;
constexpr uint32_t SCALE_FIX_ONE = 1u << SCALE_FIX_SHIFT;

// An alpha plane: one byte per pixel of the whole surface it belongs to,
// rows width bytes apart (the surface's width, not its pitch). It is used
// only when its width and height are the surface's.
struct AlphaPlane {
    uint8_t* bytes;
    int32_t width;
    int32_t height;
};

// A sample: channel values at the pixel format's own precision (5 or 6 bits
// at 16 bits per pixel) and an alpha byte.
struct ScaleSample {
    uint8_t blue, green, red, alpha;
};

// The pixel layout the sampling steps read: bytes per pixel and the blue,
// green and red field masks and shifts.
struct ScaleLayout {
    int32_t bytes;
    uint32_t mask[3];
    uint32_t shift[3];
};

// The resampler's choice of kernels for the standard 32-bit layout. avx2: 1
// when the processor has AVX2 (used while the display's packed kernels are
// on), 0 to keep to the SSE2 kernels (tests set it to compare the two), -1
// until the first filtered scale checks the processor. pointRows: 1 (the
// default) draws unfiltered point samples with the row kernels, 0 with the
// per-pixel loop (tests set it to compare the two).
struct ScaleKernels {
    int32_t avx2;
    int32_t pointRows;
};
// Read-only view of gScale (gfx/gfx_blocks.h); written only by gfx/.
namespace view {
extern const ScaleKernels& gScale;
} // namespace view

// Copies srcRect of src into dstRect of dst. Both rectangles must lie inside
// their surfaces and the surfaces share a depth (16, 24 or 32); there is no
// clipping. With srcAlpha, dstAlpha must be given too and gets the picture's
// alpha at the same pixels. filter: bilinear mix; key (with filter): the
// source's colour key is kept out of the mix. 1, or 0 when a surface is
// missing, a rectangle leaves its surface or the source is empty, or a plane
// does not match its surface (nothing is drawn then). An empty destination
// rectangle draws nothing and gives 1.
int ScaleSurface(const SlotRect& srcRect, Surface* dst, const Surface* src, const SlotRect& dstRect,
                 AlphaPlane* dstAlpha, const AlphaPlane* srcAlpha, int32_t filter, int32_t key);
// The same with slot numbers; 0 when a slot is empty.
int ScaleSurfaceByIndex(int32_t dstSlot, int32_t srcSlot, const SlotRect& dstRect,
                        const SlotRect& srcRect, AlphaPlane* dstAlpha, const AlphaPlane* srcAlpha,
                        int32_t filter, int32_t key);

// The average of each colour channel over rows x columns pixels from at
// (rows pitch bytes apart), truncated; alpha 0.
ScaleSample AverageBlock(const uint8_t* at, int32_t columns, int32_t rows, int64_t pitch,
                         const ScaleLayout& layout);
// The average of rows x columns alpha bytes from at (rows stride apart).
uint8_t AverageAlphaBlock(const uint8_t* at, int32_t columns, int32_t rows, int64_t stride);
// When p00 is the key colour, the neighbours become copies of it; otherwise
// every neighbour of the key colour is replaced by a copy of p00.
void FixKeyNeighbours(const ScaleSample& key, const ScaleSample& p00, ScaleSample* p10,
                      ScaleSample* p01, ScaleSample* p11);
// The bilinear mix per channel (blue, green, red, alpha). sse 0: the
// expanded form in double precision, truncated toward zero; sse nonzero: two
// horizontal mixes and a vertical one in single precision, rounded to
// nearest (ties to even), saturated to 0..255.
ScaleSample InterpolateBilinear(const ScaleSample& p00, const ScaleSample& p10,
                                const ScaleSample& p01, const ScaleSample& p11, float fx, float fy,
                                int32_t sse);
