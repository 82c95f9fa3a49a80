// Glyph stamping: one glyph's coverage bitmap stamped solid into a slot, and
// the two colour tables of text colour codes.
//
// Every nonzero coverage byte paints its pixel in the colour; a zero byte
// leaves the pixel. There is no blending: partial coverage counts as full ink.
#pragma once

#include <cstdint>

constexpr int32_t TEXT_COLOUR_COUNT = 16;

// Text colour codes 0..15: the glyph colour (the solid stamp colour and the
// top of gradient text) and the bottom colour of gradient text, each stored
// as the bytes {B, G, R, 0}.
extern const uint8_t gGlyphColors[TEXT_COLOUR_COUNT][4];
extern const uint8_t gGlyphGradientColors[TEXT_COLOUR_COUNT][4];

// A colour code from a file, a script or a save, made safe to index the
// tables with: a code outside 0..15 is taken as 0.
inline int32_t ClampTextColour(int32_t code) {
    return code >= 0 && code < TEXT_COLOUR_COUNT ? code : 0;
}

// Stamps the w x h bitmap (rows srcStride bytes apart) with its top-left
// pixel at (x, y) of dstSlot in gGlyphColors[colourCode]. The bitmap is cut at
// every edge of the slot. 1 when stamped, 0 when nothing is (an empty slot, a
// glyph wholly outside the slot).
int32_t DrawGlyphMask(int32_t x, int32_t y, int32_t h, int32_t dstSlot, int32_t colourCode,
                      int32_t w, int32_t srcStride, const uint8_t* srcBits);
// The same stamp in a display pixel value (the plain-text path uses its own
// colour table).
int32_t DrawGlyphMaskPixel(int32_t x, int32_t y, int32_t h, int32_t dstSlot, uint32_t pixel,
                           int32_t w, int32_t srcStride, const uint8_t* srcBits);

// The kernels, with the left and top already clipped (x, y >= 0); each cuts
// at the right and bottom edge. 16: two bytes per pixel; 32: three or four.
// The packed ones test several source bytes per step; all four paint the same
// pixels.
int32_t DrawGlyphMask16(int32_t x, int32_t y, int32_t h, int32_t dstSlot, uint32_t pixel, int32_t w,
                        int32_t srcStride, const uint8_t* srcBits);
int32_t DrawGlyphMask16Mmx(int32_t x, int32_t y, int32_t h, int32_t dstSlot, uint32_t pixel,
                           int32_t w, int32_t srcStride, const uint8_t* srcBits);
int32_t DrawGlyphMask32(int32_t x, int32_t y, int32_t h, int32_t dstSlot, uint32_t pixel, int32_t w,
                        int32_t srcStride, const uint8_t* srcBits);
int32_t DrawGlyphMask32Mmx(int32_t x, int32_t y, int32_t h, int32_t dstSlot, uint32_t pixel,
                           int32_t w, int32_t srcStride, const uint8_t* srcBits);
