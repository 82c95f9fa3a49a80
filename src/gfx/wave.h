// A picture drawn as a wave: every row (or column) cut at one end by an
// amount that follows a sine and stretched back to full length.
#pragma once

#include <cstdint>

// Draws the source slot into the destination slot as a wave. Over the area
// both surfaces share (W x H): by rows (vertical 0) with k = 4 pi / H, row i
// takes off = trunc(sin((phase + i) k) x amplitude), then its remainder by W
// (sign kept), and the source row's columns max(off, 0) .. min(W + off, W) - 1
// are stretched over the whole row; by columns (vertical set) the same with
// k = 4 pi / W and the remainder by H. Two sine periods over the screen; the
// phase moves the wave by one line per unit. Each line is stretched by the
// resampler's rule (ScaleSurface without the filter), so the bits outside
// the colour fields come out 0. 1, or 0 without the display, a destination
// or a source, or when both are the same slot or their depths differ.
int WaveSurface(int32_t dstSlot, int32_t srcSlot, int32_t vertical, int32_t amplitude,
                int32_t phase);
