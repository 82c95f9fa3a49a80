// A fake glyph source for the text tests: every glyph is a box of known
// coverage at a known place in its cell, so where text lands can be checked
// without a real face.
#pragma once

#include <gtest/gtest.h>

#include "gfx/display_fixture.h"
#include "platform/plat_glyph.h"
#include "text/textdraw.h"

namespace texttest {

// The box of a glyph: one pixel in from the cell's left, one below its top;
// cellW - 2 (one byte) or 2 x cellW - 2 (two bytes) wide, cellH - 6 tall. 'g'
// reaches 3 pixels below the cell. Coverage at (i, j) of the box:
// (code + i + 3j) % 64 + 1, never 0.
constexpr int kAscentFromBottom = 4; // descent

inline int FakeOpen(const char* /*face*/, int cellW, int cellH, PlatGlyphFont* font) {
    font->faceId = 1;
    font->cellW = cellW;
    font->cellH = cellH;
    font->descent = kAscentFromBottom;
    font->ascent = cellH - kAscentFromBottom;
    font->name = "fake";
    return 1;
}

inline uint8_t FakeLevel(uint32_t code, int i, int j) {
    return uint8_t((code + i + 3 * j) % 64 + 1);
}

inline int FakeGlyph(const PlatGlyphFont& font, uint32_t code, PlatGlyphMode mode,
                     PlatGlyph* glyph) {
    *glyph = PlatGlyph{};
    glyph->width = (code > 0xFF ? 2 * font.cellW : font.cellW) - 2;
    glyph->height = font.cellH - 6 + (code == 'g' ? 8 : 0);
    glyph->pitch = (glyph->width + 3) & ~3;
    glyph->originX = 1;
    glyph->originY = font.ascent - 1; // top = cell top + 1
    glyph->advance = glyph->width + 2;
    glyph->bits.assign(size_t(glyph->pitch) * glyph->height, 0);
    for (int j = 0; j < glyph->height; ++j) {
        for (int i = 0; i < glyph->width; ++i) {
            glyph->bits[size_t(j) * glyph->pitch + i] =
                mode == PLAT_GLYPH_MONO ? 1 : FakeLevel(code, i, j);
        }
    }
    return 1;
}

inline const TextGlyphSource kFakeSource = {.openFont = FakeOpen, .getGlyph = FakeGlyph};

} // namespace texttest
