/*
 * Renders one line of text into a coverage plane in the game's cell layout, finding the face file
 * through fontconfig and drawing it with FreeType. RenderRefLine first walks the UTF-8 with
 * NextCodepoint and converts each character to code page 932 to count its cells. It then sizes the
 * plane and opens the face through FtFace, which frees it on every early return. Last, it scales
 * the face to the cell and draws each glyph into its cells.
 */
#include "kit/glyph_ref.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "kit/cp932.h"

namespace kit {

namespace {

// The file of the IPAGothic face (the smallest path when several match), or
// empty.
std::string FindIpaGothic() {
    // Keeping the smallest matching path makes the choice the same on every run, whatever order
    // fontconfig lists files in; FC_OUTLINE leaves out bitmap-only files.
    std::string best;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, nullptr);
    if (pattern && objects) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("IPAGothic"));
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
                std::string path(reinterpret_cast<const char*>(file));
                if (best.empty() || path < best) {
                    best = path;
                }
            }
        }
        if (set) {
            FcFontSetDestroy(set);
        }
    }
    if (objects) {
        FcObjectSetDestroy(objects);
    }
    if (pattern) {
        FcPatternDestroy(pattern);
    }
    return best;
}

// Next code point of valid UTF-8 at *i (advanced past it); 0 on a bad sequence.
uint32_t NextCodepoint(const std::string& s, size_t* i, size_t* size) {
    auto b = [&](size_t k) { return uint8_t(s[k]); };
    size_t at = *i;
    uint8_t c = b(at);
    // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; anything else is a bad sequence.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || at + n > s.size()) {
        return 0;
    }
    // 0x7F >> n keeps a lead byte's payload: 0x1F, 0x0F or 0x07. For E3 81 82: 3, then 3 << 6 | 1
    // = 0xC1, then 0xC1 << 6 | 2 = 0x3042. *i and *size change only on success.
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((b(at + k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b(at + k) & 0x3F);
    }
    *i = at + n;
    *size = n;
    return cp;
}

struct FtFace {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // The face is released before the library that owns it.
    ~FtFace() {
        if (face) {
            FT_Done_Face(face);
        }
        if (lib) {
            FT_Done_FreeType(lib);
        }
    }
};

} // namespace

int RenderRefLine(const std::string& utf8, int32_t cellW, int32_t cellH, RefLine* out,
                  std::string* error) {
    *out = RefLine{};
    out->cellW = cellW;
    out->cellH = cellH;
    // The cells: one per code page 932 byte of each character.
    int32_t col = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t start = i, size = 0;
        uint32_t cp = NextCodepoint(utf8, &i, &size);
        std::string bytes;
        // A NUL byte also comes back as 0 and is refused here along with bad sequences.
        if (cp == 0 || !ConvertUtf8ToCp932(utf8.substr(start, size), &bytes, error)) {
            *error = "cannot store the text in code page 932 at byte " + std::to_string(start);
            return 0;
        }
        // col counts code page 932 bytes, so 'A' followed by a full-width letter gives cols 0 and
        // 1, and col ends at 3.
        out->chars.push_back({cp, col, int32_t(bytes.size())});
        col += int32_t(bytes.size());
    }
    // With cellW 8 and three cells, the plane is 24 + 2 x 6 = 36 pixels wide.
    out->width = col * cellW + 2 * kRefMargin;
    out->height = cellH + 2 * kRefMargin;
    out->coverage.assign(size_t(out->width) * out->height, 0);

    // The lookup runs once per process, and its result is kept whether or not a face was found.
    static const std::string path = FindIpaGothic();
    if (path.empty()) {
        *error = "no IPAGothic face (Debian package fonts-ipafont-gothic)";
        return 0;
    }
    FtFace ft;
    if (FT_Init_FreeType(&ft.lib) || FT_New_Face(ft.lib, path.c_str(), 0, &ft.face)) {
        *error = "FreeType cannot open " + path;
        return 0;
    }
    FT_Face face = ft.face;
    // Vertical scale: the typographic ascent plus descent (OS/2 table, else the
    // horizontal header) spans the cell's height. Horizontal scale: 'A'
    // advances one cell.
    double ascender = face->ascender, descender = face->descender;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The OS/2 metrics replace the header's only when the table exists, its version is not 0xFFFF,
    // and it spans a positive height.
    if (os2 && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender > 0) {
        ascender = os2->sTypoAscender;
        descender = os2->sTypoDescender;
    }
    double span = ascender - descender;
    // Without a usable 'A', half an em is taken as its advance.
    double advanceA = face->units_per_EM / 2.0;
    if (FT_UInt a = FT_Get_Char_Index(face, 'A');
        a && !FT_Load_Glyph(face, a, FT_LOAD_NO_SCALE) && face->glyph->metrics.horiAdvance > 0) {
        advanceA = double(face->glyph->metrics.horiAdvance);
    }
    // At 72 dpi a point is a pixel, and FreeType takes 26.6 fixed point, hence the x 64 below;
    // with span equal to units_per_EM, cellH 22 gives a 22-pixel em.
    double emY = cellH * face->units_per_EM / span;
    double emX = cellW * face->units_per_EM / advanceA;
    if (FT_Set_Char_Size(face, FT_F26Dot6(std::lround(emX * 64)), FT_F26Dot6(std::lround(emY * 64)),
                         72, 72)) {
        *error = "FreeType cannot size the face";
        return 0;
    }
    out->ascent = int32_t(std::lround(ascender * cellH / span));

    for (const RefChar& c : out->chars) {
        if (c.codepoint == 0x20 || c.codepoint == 0x3000) {
            continue;
        }
        if (FT_Load_Char(face, c.codepoint, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) {
            *error = "FreeType cannot render U+" + std::to_string(c.codepoint);
            return 0;
        }
        const FT_Bitmap& bm = face->glyph->bitmap;
        // Each glyph is placed by its bitmap's left bearing and its top above the baseline, so it
        // may reach into the margin or the next cell.
        int32_t x0 = kRefMargin + c.col * cellW + face->glyph->bitmap_left;
        int32_t y0 = kRefMargin + out->ascent - face->glyph->bitmap_top;
        for (uint32_t j = 0; j < bm.rows; ++j) {
            for (uint32_t i = 0; i < bm.width; ++i) {
                int32_t x = x0 + int32_t(i), y = y0 + int32_t(j);
                if (x < 0 || y < 0 || x >= out->width || y >= out->height) {
                    continue;
                }
                uint8_t v = bm.buffer[int64_t(j) * bm.pitch + i];
                uint8_t& dst = out->coverage[size_t(y) * out->width + x];
                // Overlapping glyphs keep the larger coverage rather than summing, so a byte never
                // overflows.
                dst = std::max(dst, v);
            }
        }
    }
    return 1;
}

} // namespace kit
