// The glyph area: the code page 932 table, choosing and sizing faces, glyph
// bitmaps in both modes, the caches and the font list. Faces are pinned to
// IPAGothic (fonts-ipafont-gothic), so the results do not depend on what else
// the machine has installed.
#include "platform/plat_cp932.h"
#include "platform/plat_glyph.h"
#include "platform/plat_text.h"

#include "test_util.h"

#include <algorithm>
#include <random>

namespace {

// "ＭＳ ゴシック", the face the game's own text names.
const char* const kMsGothic = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
// "IPAゴシック": the Japanese family name of the pinned face.
const char* const kIpaGothicJapanese = "IPA\x83\x53\x83\x56\x83\x62\x83\x4e";

// Cell sizes the engine's screens use (one-byte cell width x height), and two
// extremes.
const int kCells[][2] = {{13, 26}, {12, 24}, {10, 20}, {9, 18}, {8, 16}, {7, 14}, {3, 6}, {40, 80}};

// Characters with ink: ASCII, half-width katakana, hiragana, kanji, symbols.
const uint32_t kInkCodes[] = {'A', 'g', '|', 0xB1, 0x82A0, 0x889F, 0x93FA, 0x8160, 0x81A1, 0x8740};

PlatGlyphFont OpenPinned(int cellW, int cellH) {
    PlatGlyphFont font;
    EXPECT_EQ(PlatOpenGlyphFont(kPlatFallbackFace, cellW, cellH, &font), 1);
    return font;
}

PlatGlyph GetGlyph(const PlatGlyphFont& font, uint32_t code, PlatGlyphMode mode) {
    PlatGlyph glyph;
    EXPECT_EQ(PlatGetGlyph(font, code, mode, &glyph), 1) << std::hex << code;
    return glyph;
}

// Every glyph has the same shape rules: the bytes cover pitch x height, the
// pitch is the width rounded up to 4 with zero padding, the levels stay in
// range and the black box is tight (its edge rows and columns have ink).
void ExpectWellFormed(const PlatGlyph& g, int maxLevel, uint32_t code) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
    ASSERT_GE(g.width, 0);
    ASSERT_GE(g.height, 0);
    ASSERT_EQ(g.pitch, (g.width + 3) & ~3);
    ASSERT_EQ(g.bits.size(), size_t(g.pitch) * size_t(g.height));
    if (g.width == 0 || g.height == 0) {
        EXPECT_EQ(g.width, 0);
        EXPECT_EQ(g.height, 0);
        return;
    }
    int topInk = 0, bottomInk = 0, leftInk = 0, rightInk = 0;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.pitch; ++x) {
            uint8_t v = g.bits[size_t(y * g.pitch + x)];
            if (x >= g.width) {
                EXPECT_EQ(v, 0) << "padding at " << x << "," << y;
                continue;
            }
            EXPECT_LE(v, maxLevel);
            if (v) {
                topInk |= y == 0;
                bottomInk |= y == g.height - 1;
                leftInk |= x == 0;
                rightInk |= x == g.width - 1;
            }
        }
    }
    EXPECT_TRUE(topInk && bottomInk && leftInk && rightInk) << "black box not tight";
}

} // namespace

// --- code page 932 ---

TEST(PlatCp932, OneByteCharacters) {
    for (uint32_t c = 0; c < 0x80; ++c) {
        EXPECT_EQ(PlatCp932ToUnicode(c), c) << c; // 0x5C and 0x7E stay ASCII
    }
    for (uint32_t c = 0xA1; c <= 0xDF; ++c) {
        EXPECT_EQ(PlatCp932ToUnicode(c), 0xFF61 + (c - 0xA1)) << c; // half-width katakana
    }
    // No mapping: bytes the code page leaves out, and lead bytes on their own.
    for (uint32_t c : {0x80u, 0xA0u, 0xFDu, 0xFEu, 0xFFu, 0x81u, 0x9Fu, 0xE0u, 0xFCu}) {
        EXPECT_EQ(PlatCp932ToUnicode(c), 0u) << c;
    }
}

TEST(PlatCp932, TwoByteCharacters) {
    const struct {
        uint32_t code, unicode;
    } cases[] = {
        {0x8140, 0x3000}, // ideographic space
        {0x82A0, 0x3042}, // あ
        {0x889F, 0x4E9C}, // 亜, first kanji of level 1
        {0x93FA, 0x65E5}, // 日
        {0x9FFC, 0x6ECC}, // last cell of lead 0x9F
        {0xE040, 0x6F3E}, // first cell of lead 0xE0
        {0xEAA4, 0x7199}, // last kanji of level 2
        {0x815F, 0xFF3C}, // the Microsoft mappings
        {0x8160, 0xFF5E},
        {0x8161, 0x2225},
        {0x817C, 0xFF0D},
        {0x8191, 0xFFE0},
        {0x8740, 0x2460}, // NEC special row: circled 1
        {0x8790, 0x2252},
        {0xED40, 0x7E8A}, // NEC-selected IBM extensions
        {0xFA40, 0x2170}, // IBM extensions
        {0xF040, 0xE000}, // user-defined: private use area
        {0x8340, 0x30A1}, // ァ, trail byte 0x40
        {0x837E, 0x30DF}, // ミ, trail byte 0x7E
        {0x8380, 0x30E0}, // ム, trail byte 0x80
        {0x835C, 0x30BD}, // ソ: a trail byte that is '\'
        // Unassigned pairs and pairs that are not characters at all.
        {0x81AD, 0},
        {0x8540, 0},
        {0x81FD, 0},
        {0x817F, 0},
        {0x8120, 0},
        {0x813F, 0},
        {0x7F40, 0},
        {0xA140, 0},
        {0xFD40, 0},
        {0x0100, 0},
        {0xFFFF, 0},
        // Outside the table.
        {0x10000, 0},
        {0x1008140, 0},
        {0xFFFFFFFF, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlatCp932ToUnicode(c.code), c.unicode) << std::hex << c.code;
    }
}

// The table agrees with the string converter for every two-byte pair.
TEST(PlatCp932, TableAgreesWithTheTextConverter) {
    int mapped = 0;
    for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
        if (!PlatIsLeadByte(uint8_t(lead))) {
            continue;
        }
        for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
            if (!PlatIsTrailByte(uint8_t(trail))) {
                continue;
            }
            char text[3] = {char(lead), char(trail), 0};
            std::string utf8 = PlatCp932ToUtf8(text);
            uint32_t u = PlatCp932ToUnicode((lead << 8) | trail);
            std::string expected;
            if (u == 0) {
                expected = "\xEF\xBF\xBD"; // replacement for the lead byte...
            } else if (u < 0x800) {
                expected = {char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F))};
            } else {
                expected = {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)),
                            char(0x80 | (u & 0x3F))};
            }
            if (u == 0) {
                // ...which then reads the trail byte on its own.
                EXPECT_EQ(utf8.compare(0, 3, expected), 0) << std::hex << lead << trail;
            } else {
                EXPECT_EQ(utf8, expected) << std::hex << lead << " " << trail;
                ++mapped;
            }
        }
    }
    // The code page has 7915 characters in these rows (with NEC, IBM and
    // user-defined ones); a table built wrongly loses thousands.
    EXPECT_GT(mapped, 7000);
}

TEST(PlatCp932, ReadsOneCharacter) {
    const struct {
        const char* bytes;
        size_t left;
        int size;
        uint32_t code;
    } cases[] = {
        {"A", 1, 1, 'A'},
        {"\x82\xA0", 2, 2, 0x82A0},
        {"\x82\xA0z", 3, 2, 0x82A0},
        {"\x83\x5C", 2, 2, 0x835C}, // trail byte '\'
        {"\x82", 1, 1, 0x82},       // a lead byte at the end
        {"\x82\xA0", 1, 1, 0x82},   // ...or where the caller's bytes end
        {"\x82 ", 2, 1, 0x82},      // a lead byte before a byte that cannot trail
        {"\x82\x7F", 2, 1, 0x82},
        {"\x82\xFD", 2, 1, 0x82},
        {"\x82\x3F", 2, 1, 0x82},
        {"\xB1\x82", 2, 1, 0xB1}, // half-width katakana is one byte
        {"\xFF\x40", 2, 1, 0xFF},
        {"\x85\x40", 2, 2, 0x8540}, // unassigned, but shaped as a pair
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t code = 12345;
        EXPECT_EQ(PlatReadCp932Char(reinterpret_cast<const unsigned char*>(c.bytes), c.left, &code),
                  c.size)
            << c.bytes;
        EXPECT_EQ(code, c.code) << c.bytes;
    }
}

// --- choosing faces ---

TEST(PlatGlyph, NamedFaceOrTheStandIn) {
    const struct {
        const char* name;
        int fallback;
    } cases[] = {
        {"IPAGothic", 0},
        {"ipagothic", 0},        // names match ignoring ASCII case
        {kIpaGothicJapanese, 0}, // any family name of the face
        {kMsGothic, 1},          // the game's face: not on Linux
        {"No Such Face", 1},
        {"IPA Gothic", 1}, // blanks count
        {"IPAGothic ", 1},
        {"", 1},
        {nullptr, 1},
        {":lang=ja", 1}, // fontconfig syntax is only a name here
        {"IPAGothic,DejaVu Sans", 1},
        {"\xFF\x81\x20\x82", 1}, // bytes that are not code page 932 text
        {"@IPAGothic", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        PlatGlyphFont font;
        ASSERT_EQ(PlatOpenGlyphFont(c.name, 13, 26, &font), 1);
        EXPECT_EQ(font.fallback, c.fallback);
        EXPECT_EQ(font.name, "IPAGothic");
        EXPECT_NE(font.faceId, 0);
        EXPECT_EQ(font.cellW, 13);
        EXPECT_EQ(font.cellH, 26);
    }
    // The stand-in draws exactly what the pinned face draws.
    PlatGlyphFont named = OpenPinned(13, 26), standIn;
    ASSERT_EQ(PlatOpenGlyphFont(kMsGothic, 13, 26, &standIn), 1);
    EXPECT_EQ(GetGlyph(standIn, 0x889F, PLAT_GLYPH_GRAY).bits,
              GetGlyph(named, 0x889F, PLAT_GLYPH_GRAY).bits);
}

TEST(PlatGlyph, RefusesCellsOutOfRangeAndUnopenedFonts) {
    const int cells[][2] = {{0, 26},
                            {13, 0},
                            {-1, 26},
                            {13, -26},
                            {kPlatMaxCell + 1, 26},
                            {13, kPlatMaxCell + 1},
                            {INT32_MIN, INT32_MAX}};
    for (const auto& c : cells) {
        PlatGlyphFont font;
        font.faceId = 99;
        EXPECT_EQ(PlatOpenGlyphFont("IPAGothic", c[0], c[1], &font), 0) << c[0] << "x" << c[1];
        EXPECT_EQ(font.faceId, 0);
    }
    PlatGlyph glyph;
    glyph.width = 5;
    PlatGlyphFont unopened;
    EXPECT_EQ(PlatGetGlyph(unopened, 'A', PLAT_GLYPH_GRAY, &glyph), 0);
    EXPECT_EQ(glyph.width, 0);
    PlatGlyphFont forged = OpenPinned(13, 26);
    forged.faceId = 1 << 20;
    EXPECT_EQ(PlatGetGlyph(forged, 'A', PLAT_GLYPH_GRAY, &glyph), 0);
    forged = OpenPinned(13, 26);
    forged.cellW = 0;
    EXPECT_EQ(PlatGetGlyph(forged, 'A', PLAT_GLYPH_GRAY, &glyph), 0);
    PlatGlyphFont font = OpenPinned(13, 26);
    EXPECT_EQ(PlatGetGlyph(font, 0x10000, PLAT_GLYPH_GRAY, &glyph), 0);
    EXPECT_EQ(PlatGetGlyph(font, 'A', PlatGlyphMode(7), &glyph), 0);
}

// --- sizing ---

// The face fills the cell: ascent + descent is the cell height, a half-width
// character's advance the cell width, a full-width one's two cells, and the
// ink of full-width characters stays within the cell (a pixel of slack).
TEST(PlatGlyph, FaceFillsTheCell) {
    for (const auto& cell : kCells) {
        int w = cell[0], h = cell[1];
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        PlatGlyphFont font = OpenPinned(w, h);
        EXPECT_EQ(font.ascent + font.descent, h);
        EXPECT_GT(font.ascent, font.descent);
        EXPECT_GE(font.descent, 0);
        PlatGlyph a = GetGlyph(font, 'A', PLAT_GLYPH_GRAY);
        EXPECT_LE(a.advance, w);
        EXPECT_GE(a.advance, w - 1);
        EXPECT_LE(a.originX + a.width, w + 1);
        PlatGlyph kanji = GetGlyph(font, 0x889F, PLAT_GLYPH_GRAY);
        EXPECT_LE(kanji.advance, 2 * w + 1);
        EXPECT_GE(kanji.advance, 2 * w - 1);
        // Ink of tall and deep characters, one or two cells wide.
        const struct {
            uint32_t code;
            int cells;
        } inks[] = {{'g', 1},    {'j', 1},    {'y', 1},    {'|', 1},    {0xC4, 1},  {0x889F, 2},
                    {0x93FA, 2}, {0x8194, 2}, {0x8175, 2}, {0x8176, 2}, {0x82E6, 2}};
        for (const auto& ink : inks) {
            SCOPED_TRACE(testing::Message() << std::hex << ink.code);
            PlatGlyph g = GetGlyph(font, ink.code, PLAT_GLYPH_GRAY);
            int top = font.ascent - g.originY; // from the cell's top
            EXPECT_GE(top, -1);
            EXPECT_LE(top + g.height, h + 1);
            EXPECT_GE(g.originX, -1);
            EXPECT_LE(g.originX + g.width, ink.cells * w + 1);
        }
        // Scaling is square when a cell is half as wide as it is high: the
        // full-width black square keeps equal sides.
        if (h == 2 * w && h >= 14) {
            PlatGlyph square = GetGlyph(font, 0x81A1, PLAT_GLYPH_GRAY);
            EXPECT_NEAR(square.width, square.height, 1);
        }
        // Ink reaches below the baseline for 'g' and not for 'A'.
        PlatGlyph g = GetGlyph(font, 'g', PLAT_GLYPH_GRAY);
        if (h >= 14) {
            EXPECT_GT(g.height - g.originY, 0);
            EXPECT_LE(a.height - a.originY, 0);
        }
    }
}

TEST(PlatGlyph, SpacesHaveNoInkButTakeTheirCells) {
    PlatGlyphFont font = OpenPinned(13, 26);
    for (PlatGlyphMode mode : {PLAT_GLYPH_GRAY, PLAT_GLYPH_MONO}) {
        PlatGlyph space = GetGlyph(font, 0x20, mode);
        EXPECT_EQ(space.width, 0);
        EXPECT_EQ(space.height, 0);
        EXPECT_TRUE(space.bits.empty());
        EXPECT_EQ(space.advance, 13);
        PlatGlyph wide = GetGlyph(font, 0x8140, mode);
        EXPECT_EQ(wide.width, 0);
        EXPECT_TRUE(wide.bits.empty());
        EXPECT_EQ(wide.advance, 26);
    }
}

// --- bitmaps ---

TEST(PlatGlyph, GrayBitmapsHave65Levels) {
    for (const auto& cell : kCells) {
        PlatGlyphFont font = OpenPinned(cell[0], cell[1]);
        int partial = 0, full = 0;
        for (uint32_t code : kInkCodes) {
            PlatGlyph g = GetGlyph(font, code, PLAT_GLYPH_GRAY);
            ExpectWellFormed(g, kPlatGlyphFullLevel, code);
            EXPECT_GT(g.width, 0) << std::hex << code;
            for (uint8_t v : g.bits) {
                partial += v > 0 && v < kPlatGlyphFullLevel;
                full += v == kPlatGlyphFullLevel;
            }
        }
        // Smoothed edges and solid strokes both occur.
        EXPECT_GT(partial, 0) << cell[0] << "x" << cell[1];
        if (cell[1] >= 14) {
            EXPECT_GT(full, 0) << cell[0] << "x" << cell[1];
        }
    }
}

TEST(PlatGlyph, MonoBitmapsAreOneBit) {
    for (const auto& cell : kCells) {
        PlatGlyphFont font = OpenPinned(cell[0], cell[1]);
        for (uint32_t code : kInkCodes) {
            PlatGlyph g = GetGlyph(font, code, PLAT_GLYPH_MONO);
            ExpectWellFormed(g, 1, code);
            EXPECT_GT(std::count(g.bits.begin(), g.bits.end(), 1), 0) << std::hex << code;
            // Same face, same place: the one-bit glyph lies near the gray one.
            PlatGlyph gray = GetGlyph(font, code, PLAT_GLYPH_GRAY);
            EXPECT_NEAR(g.originY, gray.originY, 2) << std::hex << code;
            EXPECT_NEAR(g.advance, gray.advance, 1) << std::hex << code;
        }
    }
}

// Every one-byte code and a spread of pairs, mapped or not, renders a
// well-formed glyph; codes without a mapping give the missing-character glyph.
TEST(PlatGlyph, AnyCodeRendersSafely) {
    PlatGlyphFont font = OpenPinned(8, 16);
    std::vector<uint32_t> codes;
    for (uint32_t c = 0; c < 0x100; ++c) {
        codes.push_back(c);
    }
    for (uint32_t lead = 0x80; lead <= 0xFF; ++lead) {
        for (uint32_t trail :
             {0x00u, 0x3Fu, 0x40u, 0x7Eu, 0x7Fu, 0x80u, 0x9Eu, 0x9Fu, 0xFCu, 0xFDu, 0xFFu}) {
            codes.push_back((lead << 8) | trail);
        }
    }
    codes.push_back(0xFFFF);
    codes.push_back(0x0100);
    for (uint32_t code : codes) {
        for (PlatGlyphMode mode : {PLAT_GLYPH_GRAY, PLAT_GLYPH_MONO}) {
            PlatGlyph g;
            ASSERT_EQ(PlatGetGlyph(font, code, mode, &g), 1) << std::hex << code;
            ExpectWellFormed(g, mode == PLAT_GLYPH_GRAY ? kPlatGlyphFullLevel : 1, code);
        }
    }
    // The unassigned 0x8540 and the lone byte 0x80 draw the same glyph.
    EXPECT_EQ(GetGlyph(font, 0x8540, PLAT_GLYPH_GRAY).bits,
              GetGlyph(font, 0x80, PLAT_GLYPH_GRAY).bits);
}

// --- caches ---

namespace {

struct GlyphCase {
    int cellW, cellH;
    uint32_t code;
    PlatGlyphMode mode;
};

std::vector<GlyphCase> CacheCases() {
    // Sizes that share a width or a height, so that neither alone tells them apart.
    const int cells[][2] = {{13, 26}, {13, 20}, {10, 26}};
    std::vector<GlyphCase> cases;
    for (const auto& cell : cells) {
        for (uint32_t code : kInkCodes) {
            for (PlatGlyphMode mode : {PLAT_GLYPH_GRAY, PLAT_GLYPH_MONO}) {
                cases.push_back({cell[0], cell[1], code, mode});
            }
        }
    }
    return cases;
}

void ExpectSameGlyph(const PlatGlyph& a, const PlatGlyph& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.pitch, b.pitch);
    EXPECT_EQ(a.originX, b.originX);
    EXPECT_EQ(a.originY, b.originY);
    EXPECT_EQ(a.advance, b.advance);
    EXPECT_EQ(a.bits, b.bits);
}

// Restores the default limit at the end of a test.
struct CacheLimitGuard {
    size_t old;
    CacheLimitGuard() {
        old = PlatSetGlyphCacheLimit(0);
        PlatSetGlyphCacheLimit(old);
    }
    ~CacheLimitGuard() {
        PlatSetGlyphCacheLimit(old);
        PlatClearGlyphCaches();
    }
};

} // namespace

// Each glyph rendered alone on fresh caches is the reference; the same glyphs
// asked for again from the cache, interleaved across sizes and modes, and
// through a cache too small to hold them give identical results.
TEST(PlatGlyphCache, CachedGlyphsEqualFreshOnes) {
    CacheLimitGuard guard;
    std::vector<GlyphCase> cases = CacheCases();
    std::vector<PlatGlyph> fresh;
    for (const GlyphCase& c : cases) {
        PlatClearGlyphCaches();
        fresh.push_back(GetGlyph(OpenPinned(c.cellW, c.cellH), c.code, c.mode));
    }
    PlatClearGlyphCaches();
    std::mt19937 random(7);
    for (size_t limit : {size_t(4) << 20, size_t(0), size_t(1500)}) {
        SCOPED_TRACE(limit);
        PlatSetGlyphCacheLimit(limit);
        for (int round = 0; round < 3; ++round) {
            std::vector<size_t> order(cases.size());
            for (size_t i = 0; i < order.size(); ++i) {
                order[i] = i;
            }
            std::shuffle(order.begin(), order.end(), random);
            for (size_t i : order) {
                const GlyphCase& c = cases[i];
                ExpectSameGlyph(GetGlyph(OpenPinned(c.cellW, c.cellH), c.code, c.mode), fresh[i]);
            }
            EXPECT_LE(PlatGetGlyphCacheStats().bytes, limit);
        }
    }
}

TEST(PlatGlyphCache, HitsEvictionsAndBounds) {
    CacheLimitGuard guard;
    PlatClearGlyphCaches();
    PlatSetGlyphCacheLimit(size_t(4) << 20);
    PlatGlyphFont font = OpenPinned(13, 26);
    GetGlyph(font, 0x889F, PLAT_GLYPH_GRAY);
    GetGlyph(font, 0x889F, PLAT_GLYPH_GRAY);
    GetGlyph(font, 0x889F, PLAT_GLYPH_MONO); // another mode is another glyph
    GetGlyph(OpenPinned(12, 24), 0x889F, PLAT_GLYPH_GRAY);
    PlatGlyphCacheStats stats = PlatGetGlyphCacheStats();
    EXPECT_EQ(stats.misses, 3u);
    EXPECT_EQ(stats.hits, 1u);
    EXPECT_EQ(stats.glyphs, 3u);
    EXPECT_GT(stats.bytes, 0u);

    // Lowering the limit evicts the least recently used glyphs first.
    size_t bytes = stats.bytes;
    GetGlyph(font, 0x889F, PLAT_GLYPH_GRAY); // now the most recent
    PlatSetGlyphCacheLimit(bytes / 2);
    stats = PlatGetGlyphCacheStats();
    EXPECT_LE(stats.bytes, bytes / 2);
    EXPECT_GE(stats.glyphs, 1u);
    uint64_t misses = stats.misses;
    GetGlyph(font, 0x889F, PLAT_GLYPH_GRAY);
    EXPECT_EQ(PlatGetGlyphCacheStats().misses, misses);

    // Many sizes of one face: open sizes and faces stay bounded, and a font
    // opened before stays usable after its size was closed.
    PlatGlyphFont first = OpenPinned(5, 10);
    PlatGlyph before = GetGlyph(first, 0x93FA, PLAT_GLYPH_GRAY);
    PlatSetGlyphCacheLimit(0);
    for (int h = 10; h < 110; ++h) {
        GetGlyph(OpenPinned(h / 2, h), 'A', PLAT_GLYPH_GRAY);
    }
    stats = PlatGetGlyphCacheStats();
    EXPECT_LE(stats.openSizes, 32);
    EXPECT_LE(stats.openFaces, 8);
    EXPECT_EQ(stats.glyphs, 0u);
    ExpectSameGlyph(GetGlyph(first, 0x93FA, PLAT_GLYPH_GRAY), before);

    // Clearing everything keeps opened fonts valid.
    PlatClearGlyphCaches();
    stats = PlatGetGlyphCacheStats();
    EXPECT_EQ(stats.openFaces, 0);
    EXPECT_EQ(stats.openSizes, 0);
    EXPECT_EQ(stats.glyphs, 0u);
    ExpectSameGlyph(GetGlyph(first, 0x93FA, PLAT_GLYPH_GRAY), before);
}

// --- the font list ---

TEST(PlatFontList, JapaneseFixedOrDualWidthFaces) {
    std::vector<std::string> names = PlatListFontFaces();
    EXPECT_NE(std::find(names.begin(), names.end(), "IPAGothic"), names.end());
    // One name per face: not its Japanese name as well.
    EXPECT_EQ(std::find(names.begin(), names.end(), kIpaGothicJapanese), names.end());
    // Proportional (same package) and non-Japanese faces are left out.
    for (const char* left : {"IPAPGothic", "IPA P\x83\x53\x83\x56\x83\x62\x83\x4e",
                             "DejaVu Sans Mono", "DejaVu Sans"}) {
        EXPECT_EQ(std::find(names.begin(), names.end(), left), names.end()) << left;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        EXPECT_NE(name[0], '@');
        EXPECT_LT(name.size(), 1024u);
        EXPECT_EQ(PlatUtf8ToCp932(PlatCp932ToUtf8(name.c_str()).c_str()), name);
        if (i > 0) {
            EXPECT_LT(names[i - 1], name); // sorted by bytes, no repeats
        }
        // Every listed face opens under its listed name.
        PlatGlyphFont font;
        ASSERT_EQ(PlatOpenGlyphFont(name.c_str(), 10, 20, &font), 1);
        EXPECT_EQ(font.fallback, 0);
    }
    EXPECT_EQ(PlatListFontFaces(), names); // the same list every time
}

// A list started on its own thread is the one made at once; it is taken by
// the next PlatListFontFaces only, and the faces open meanwhile.
TEST(PlatFontList, AListStartedAheadIsTheListMadeAtOnce) {
    std::vector<std::string> names = PlatListFontFaces();
    ASSERT_FALSE(names.empty());
    PlatStartFontList();
    PlatStartFontList(); // a second start before the list is taken does nothing
    PlatGlyphFont font;
    EXPECT_EQ(PlatOpenGlyphFont("IPAGothic", 10, 20, &font), 1); // while it lists
    EXPECT_EQ(PlatListFontFaces(), names);
    EXPECT_EQ(PlatListFontFaces(), names); // then made at once again
    // A list nobody takes is waited for and dropped.
    PlatStartFontList();
    PlatDropFontList();
    PlatDropFontList();
    EXPECT_EQ(PlatListFontFaces(), names);
}
