// Glyphs of game text: a face chosen by its code page 932 name at a cell
// size, its metrics, one character's coverage bitmap, and the list of faces
// the player can choose from. Faces come from the machine through fontconfig
// and are rendered by FreeType, the same in both backends. docs/fonts.md
// tells how faces are chosen and sized.
//
// Faces, sizes and glyphs are cached (the glyph cache within a byte limit);
// a glyph from the cache has exactly the bytes of one rendered afresh.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The face used when the named one is missing (fonts-ipafont-gothic).
inline constexpr const char* kPlatFallbackFace = "IPAGothic";
// Cell sizes accepted by PlatOpenGlyphFont, in pixels.
inline constexpr int kPlatMinCell = 1;
inline constexpr int kPlatMaxCell = 512;
// Full coverage in a PLAT_GLYPH_GRAY bitmap (levels 0..64).
inline constexpr int kPlatGlyphFullLevel = 64;

// A face at one cell size. A plain value: keep it, copy it or open the same
// name again; nothing needs closing.
struct PlatGlyphFont {
    int faceId = 0;   // the face file in use (0: none; not meaningful to the caller)
    int cellW = 0;    // width of a one-byte character's cell
    int cellH = 0;    // height of the cell
    int ascent = 0;   // baseline below the cell's top
    int descent = 0;  // cell's bottom below the baseline; ascent + descent == cellH
    int fallback = 0; // 1 when the named face was missing and another stands in
    std::string name; // the face in use, as PlatListFontFaces names it (code page 932)
};

enum PlatGlyphMode {
    PLAT_GLYPH_GRAY = 0, // smoothed: coverage levels 0..64
    PLAT_GLYPH_MONO = 1, // not smoothed: 0 or 1 per pixel, as plain text is drawn
};

// One character's bitmap and metrics. The black box is the smallest
// rectangle that holds every nonzero pixel; a character without ink (a
// space) has a 0 x 0 box and no bytes.
struct PlatGlyph {
    int width = 0;             // black box width
    int height = 0;            // black box height
    int pitch = 0;             // bytes from one row to the next: width rounded up to 4
    int originX = 0;           // box's left edge, right of the cell's left edge
    int originY = 0;           // box's top edge, above the baseline
    int advance = 0;           // pen movement to the next character
    std::vector<uint8_t> bits; // pitch * height bytes, top row first; padding is 0
};
// Placing a glyph with its cell's top-left corner at (x, y):
//   left = x + originX, top = y + ascent - originY (= y + cellH - descent - originY).

// Opens the face named name (code page 932, matched ignoring ASCII case
// against each family name of the machine's outline faces) with cells of
// cellW x cellH pixels: the size makes the face's ascent plus descent fill the
// cell height and a half-width 'A' fill the cell width. When the name is
// missing (or empty, or NULL) kPlatFallbackFace stands in, and failing that
// the best Japanese outline face fontconfig offers; fallback is then 1.
// 1 on success; 0 when a cell size is outside kPlatMinCell..kPlatMaxCell or
// no face can be opened.
int PlatOpenGlyphFont(const char* name, int cellW, int cellH, PlatGlyphFont* font);

// Renders one character (a code as PlatReadCp932Char gives it: the byte, or
// (lead << 8) | trail) of font into *glyph. A code the code page does not map,
// or the face lacks, gives the face's missing-character glyph. 1 on success;
// 0 for a font that was not opened, a code above 0xFFFF, or a face that
// cannot render the glyph.
int PlatGetGlyph(const PlatGlyphFont& font, uint32_t code, PlatGlyphMode mode, PlatGlyph* glyph);

// The faces for game text: outline faces that support Japanese and whose
// characters are fixed or dual width (fontconfig spacing mono, dual or
// charcell; proportional faces are left out). One name per face: its first
// family name that survives code page 932 both ways, shorter than 1024
// bytes, not starting with '@'. Sorted by their bytes, without repeats.
std::vector<std::string> PlatListFontFaces();
// Starts making the list PlatListFontFaces returns on a thread of its own,
// so that the next call of PlatListFontFaces finds it made (or waits for it)
// instead of reading fontconfig's configuration then. A second start before
// that call does nothing. Any thread may call it.
void PlatStartFontList();
// Waits for a list PlatStartFontList started and no PlatListFontFaces took,
// and drops it (a start-up that failed before it needed the list).
void PlatDropFontList();

// Cache statistics, for tests and benchmarks.
struct PlatGlyphCacheStats {
    uint64_t hits = 0;   // glyph lookups answered from the cache
    uint64_t misses = 0; // glyph lookups that rendered
    size_t bytes = 0;    // bytes the cached glyphs hold (counted with their bookkeeping)
    size_t glyphs = 0;   // glyphs held
    int openFaces = 0;   // FreeType faces open
    int openSizes = 0;   // sizes open
};
PlatGlyphCacheStats PlatGetGlyphCacheStats();
// Sets the glyph cache's byte limit (default 4 MiB), evicting the least
// recently used glyphs beyond it; 0 caches nothing. Returns the old limit.
size_t PlatSetGlyphCacheLimit(size_t bytes);
// Drops every cached glyph, size, face and name lookup (counters too).
// Fonts opened before stay valid.
void PlatClearGlyphCaches();
