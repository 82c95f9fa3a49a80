// Story text rendered by FreeType straight from IPAGothic, for checking the
// engine's text on screen against a rendering that shares none of its glyph
// code. The layout is the game's: one cell of cellW pixels per code page 932
// byte (a full-width character takes two), the face scaled so that its
// typographic ascent plus descent fills cellH and a half-width 'A' advances
// cellW, glyphs hinted as FreeType does by default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// One character of a line: its first cell (in bytes from the line's start)
// and how many cells it takes.
struct RefChar {
    uint32_t codepoint = 0;
    int32_t col = 0;
    int32_t bytes = 0;
};

// A rendered line: coverage 0..255 in a plane of width x height pixels whose
// pixel (kRefMargin, kRefMargin) is the top-left corner of the first cell.
constexpr int32_t kRefMargin = 6;
struct RefLine {
    int32_t cellW = 0;
    int32_t cellH = 0;
    int32_t ascent = 0; // baseline below the cell's top
    int32_t width = 0;
    int32_t height = 0;
    std::vector<RefChar> chars;
    std::vector<uint8_t> coverage;
    uint8_t At(int32_t x, int32_t y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : coverage[size_t(y) * width + x];
    }
};

// Renders utf8 (one line, no line breaks) with cells of cellW x cellH.
// Spaces (U+0020, U+3000) keep their cells and draw nothing. 1, or 0 with
// *error set (no IPAGothic, a character code page 932 cannot store, a
// FreeType failure).
int RenderRefLine(const std::string& utf8, int32_t cellW, int32_t cellH, RefLine* out,
                  std::string* error);

} // namespace kit
