// The vertical gradient fill and the invert of slot rectangles.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

// Fills rect of the slot row by row from colourA at the top towards colourB
// (colours: three bytes blue, green, red). Each row moves every channel by
// trunc((B - A) / height x 16384) / 16384, the fraction not carried; with
// mirror the steps are doubled and the second half returns towards colourA.
// A channel stops at 0 and 255. Rows that leave the slot are not drawn.
// 1, or 0 when the slot is empty or the rectangle has no height.
int FillGradientRect(const uint8_t* colourA, const uint8_t* colourB, const SlotRect& rect,
                     int32_t slot, int32_t mirror);
// Inverts every byte of rect (each pixel whole, the fourth byte included).
// rect is clamped in place to the 800 x 600 screen; the bytes changed are
// also kept inside the slot. 1, or 0 when the slot is empty or nothing is
// left.
int InvertSlotRect(int32_t slot, SlotRect* rect);
