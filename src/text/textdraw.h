// Text rendering: one line of code page 932 text into a surface slot, one
// character cell per byte.
//
// Anti-aliased mode paints each glyph's rectangle with its colour as a
// vertical gradient and writes its coverage into a byte alpha buffer that the
// caller later blends through; without an alpha buffer the glyph is stamped
// solid. Plain mode (once anti-aliasing failed) stamps one-bit glyphs in a
// colour, with an optional shadow. Spaces (0x20 and 0x8140) are never drawn
// but keep their cells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/plat_glyph.h"

struct MaskPlane;

// Anti-aliased text on. Once 0 it stays 0 for the rest of the run.
// Read-only view of gAntialiasText (text/text_blocks.h); written only by text/.
namespace view {
extern const int32_t& gAntialiasText;
} // namespace view
// Plain-mode colours of the colour codes, as COLORREF 0x00BBGGRR; code 7 is
// also the plain-mode shadow colour.
extern const uint32_t gTxtColours[16];
constexpr int32_t TEXT_SHADOW_COLOUR = 7;

// Where glyphs come from: the platform's by default; tests put in a fake one
// to check where glyphs land.
struct TextGlyphSource {
    int (*openFont)(const char* face, int cellW, int cellH, PlatGlyphFont* font);
    int (*getGlyph)(const PlatGlyphFont& font, uint32_t code, PlatGlyphMode mode, PlatGlyph* glyph);
};
// Sets the glyph source (NULL: the platform's).
void SetTextGlyphSource(const TextGlyphSource* source);

// The font of face with cells cellW x cellH (antialias picks smoothed or
// one-bit glyphs later; the face is the same). 1 or 0.
int CreateTextFont(const char* face, int32_t cellW, int32_t cellH, int32_t antialias,
                   PlatGlyphFont* font);

// Copies a coverage bitmap (levels 0..64, rows glyphPitch bytes apart) of
// w x rows pixels into the alpha buffer (alphaW x alphaH bytes, row-major)
// with its top-left pixel at (x, y), cut at the buffer's edges. Each level v
// becomes min(4v, 255); with solid every nonzero value becomes 255; with
// quarter it is divided by 4. Nonzero results overwrite; zero leaves the byte.
void ExpandGlyphAlpha(uint8_t* alpha, int32_t alphaW, int32_t alphaH, int32_t x, int32_t y,
                      const uint8_t* glyphBits, int32_t glyphPitch, int32_t w, int32_t rows,
                      int32_t solid, int32_t quarter);

// Renders text (NUL-terminated) with its first cell at (x, y) of slot. colour
// is the colour code when codes is NULL; codes, when given, has one colour
// code per byte of text and colours each character by its first byte's code
// (anti-aliased mode with an alpha buffer only). alpha, when given, is
// alphaSize bytes laid out like the slot (row stride = the slot's width).
// Result: the distance from y to the lowest glyph bottom, at least cellH;
// cellH in plain mode; 0 when no font could be opened.
int32_t DrawTextLine(int32_t slot, int32_t colour, int32_t x, int32_t y, int32_t cellW,
                     int32_t cellH, const char* face, const char* text, uint8_t* alpha,
                     size_t alphaSize, const uint8_t* codes);

// Blends the rectangle (x, y, w, h) of textSlot into dstSlot at the same
// place, through mask (the text's alpha buffer, as large as textSlot). The
// blend clips against the destination's far edges only, so the part left of
// or above the origin is cut off here first; an empty rest draws nothing.
void BlendTextRectThrough(int32_t dstSlot, int32_t textSlot, const MaskPlane& mask, int32_t x,
                          int32_t y, int32_t w, int32_t h);
