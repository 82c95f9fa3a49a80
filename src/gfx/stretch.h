// Rectangle copies between surfaces for the transition kernels: the
// display's blit (unscaled when both rectangles have one size, stretched
// otherwise), and the copy of one whole picture into another.
//
// A stretched copy follows the resampler's rule without the filter: 14-bit
// fixed-point steps, one source pixel per destination pixel below a 2:1
// reduction, block averages from 2:1 on (ScaleSurface).
#pragma once

#include <cstdint>

#include "gfx/surface.h"

// Copies srcRect of src into dstRect of dst, stretched when the sizes differ
// (the source pixel's colour fields are kept; the bits outside them become
// 0, as ScaleSurface gives them). 0, drawing nothing, when a surface is
// missing, the depths differ, or a rectangle is empty or leaves its surface.
int StretchBltSurface(Surface* dst, const SlotRect& dstRect, const Surface* src,
                      const SlotRect& srcRect);
// The same between slots. 0 when a slot is empty.
int BltSlot(int32_t dstSlot, const SlotRect& dstRect, int32_t srcSlot, const SlotRect& srcRect);
// Copies the top-left area both surfaces share from src into dst, row by
// row (only the pixels of each row, never the padding). 0 when a surface is
// missing or the depths differ.
int CopySurfaceArea(Surface* dst, const Surface* src);
