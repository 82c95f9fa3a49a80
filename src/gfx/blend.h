// The general blend: a rectangle of an upper image B drawn over a lower image
// A, the mix written into a destination slot.
//
// All three are surface slots in the display's pixel format; the mix works on
// the channel values at their own width (5 or 6 bits at 16 bits per pixel, 8
// at 24 and 32). The weight of B is a constant alpha or, per pixel, a byte
// mask laid out like B's surface; the mix can be additive instead, and B's
// colour-key pixels can let A through unchanged.
#pragma once

#include <cstdint>

constexpr uint32_t BLEND_KEY = 1;  // B's colour-key pixels leave A's pixel
constexpr uint32_t BLEND_MASK = 2; // the weight comes from the mask plane
constexpr uint32_t BLEND_ADD = 4;  // B, weighted, is added to A and saturates

constexpr uint32_t BLEND_ALPHA_MAX = 255; // a constant alpha above this counts as this

struct BlendSize {
    int32_t w, h;
};
struct BlendPos {
    int32_t x, y;
};

// A mask plane: one byte per pixel of B's surface, row-major, rows width
// bytes apart. The byte for B's pixel (x, y) is bytes[y * width + x]. A byte
// m weighs B by m + 1, or 0 when m is 0. The blend uses the plane only when
// width equals B's surface width and the plane has every row it reads.
struct MaskPlane {
    const uint8_t* bytes;
    int32_t width;
    int32_t height;
};

// For every i < size.w and j < size.h, the destination pixel
// (dstPos.x + i, dstPos.y + j) gets the mix of A's pixel (posA.x + i,
// posA.y + j) and B's pixel (posB.x + i, posB.y + j). The alpha is taken as
// its low 16 bits, at most 255. The rectangle is clipped against the
// destination only; the geometry passed in is not changed.
//
// Result 1: drawn, clipped away, or an empty size. Result 0: a slot without
// a surface, or a rectangle the blend cannot draw safely: after clipping it
// leaves A or B, or (with BLEND_MASK) the mask is missing or does not match
// B's width and rows. Nothing is drawn then.
//
// The destination may be A or B. When it overlaps a source at another
// position the source is read whole first, so every kernel gives the same
// pixels.
int32_t BlendSurface(const BlendSize& size, const BlendPos& posA, const BlendPos& posB,
                     int32_t dstSlot, int32_t aSlot, int32_t bSlot, const BlendPos& dstPos,
                     uint32_t alpha, const MaskPlane* mask, uint32_t flags);

// The rectangle a blend draws once clipped against the destination.
struct BlendPlan {
    BlendSize size;
    BlendPos posA;
    BlendPos posB;
    BlendPos dstPos;
};

// 1 when BlendSurface with these arguments would draw at least one pixel,
// with *plan the clipped rectangle it draws (the destination's pixels
// (dstPos.x + i, dstPos.y + j) from B's (posB.x + i, posB.y + j) and mask row
// posB.y + j). 0 when it would draw nothing: an empty or clipped-away
// rectangle, or one it refuses; *plan is then zeroed. Nothing is drawn.
int32_t PlanBlend(const BlendSize& size, const BlendPos& posA, const BlendPos& posB,
                  int32_t dstSlot, int32_t aSlot, int32_t bSlot, const BlendPos& dstPos,
                  const MaskPlane* mask, uint32_t flags, BlendPlan* plan);

// The four kernels behind BlendSurface, with the geometry already clipped and
// the alpha already limited: plain and packed (SSE2), for 16 bits per pixel
// and for 24 and 32. All four give the same pixels; each checks the
// rectangles and the mask as BlendSurface does.
int32_t BlendSurface16(const BlendSize& size, const BlendPos& posA, const BlendPos& posB,
                       int32_t dstSlot, int32_t aSlot, int32_t bSlot, const BlendPos& dstPos,
                       uint32_t alpha, const MaskPlane* mask, uint32_t flags);
int32_t BlendSurface16Mmx(const BlendSize& size, const BlendPos& posA, const BlendPos& posB,
                          int32_t dstSlot, int32_t aSlot, int32_t bSlot, const BlendPos& dstPos,
                          uint32_t alpha, const MaskPlane* mask, uint32_t flags);
int32_t BlendSurface32(const BlendSize& size, const BlendPos& posA, const BlendPos& posB,
                       int32_t dstSlot, int32_t aSlot, int32_t bSlot, const BlendPos& dstPos,
                       uint32_t alpha, const MaskPlane* mask, uint32_t flags);
int32_t BlendSurface32Mmx(const BlendSize& size, const BlendPos& posA, const BlendPos& posB,
                          int32_t dstSlot, int32_t aSlot, int32_t bSlot, const BlendPos& dstPos,
                          uint32_t alpha, const MaskPlane* mask, uint32_t flags);

// Switches the wide (AVX2) rows of the 32-bit packed kernel on or off and
// returns the previous setting. They are on by default where the processor
// has AVX2 and can never be switched on where it has not; off, the packed
// kernel runs its SSE2 rows. Every setting gives the same pixels; the tests
// use it to compare the rows.
int32_t SetBlendWideRows(int32_t on);
