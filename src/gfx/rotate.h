// A picture turned about its centre.
#pragma once

#include <cstdint>

constexpr int32_t ROTATE_FIX_SHIFT = 10; // cos and sin as multiples of 1/1024

// Draws the source slot turned counter-clockwise by angle degrees into the
// destination slot: c = trunc(1024 cos), s = trunc(1024 sin); destination
// pixel (x, y), taken from the destination's centre as X = x - Wd / 2,
// Y = y - Hd / 2, shows the source pixel (Ws / 2 + ((X c - Y s) >> 10),
// Hs / 2 + ((X s + Y c) >> 10)). With wrap, a coordinate one size outside
// is moved back by that size; a pixel whose source lies outside the source
// is black. Only the area both surfaces share is drawn. 1, or 0 when a slot
// is empty, both are the same slot or the depths differ.
int RotateSurface(int32_t dstSlot, int32_t srcSlot, int32_t angle, int32_t wrap);
