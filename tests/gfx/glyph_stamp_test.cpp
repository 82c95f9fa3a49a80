// Glyph stamping: clipping at every edge, ink for any nonzero coverage, the
// colour tables at each depth, and the packed kernels against the plain ones.
#include "display_fixture.h"

#include <random>

#include "gfx/glyph.h"
#include "gfx/gfx_blocks.h"

namespace {

// Each test opens a fresh headless display at the parameter's depth and closes it afterwards, so
// slots made by one test are cleared before the next.
struct GlyphStamp : ::testing::TestWithParam<int> {
    void SetUp() override { gfxtest::OpenDisplay(GetParam()); }
    void TearDown() override { gfxtest::CloseDisplay(); }
};

// An ASSERT that fails in this helper only returns from the helper; the calling test goes on
// without the slot.
void MakeSlot(int32_t slot, int w, int h) {
    ASSERT_EQ(CreateSlot(slot, w, h), 1);
    FillSlot(slot, 0x563412); // COLORREF of RGB(0x12, 0x34, 0x56)
}

// The table entry's bytes go in as c[2], c[1], c[0] for red, green and blue, and the pixel is then
// read back, so the expected value carries the same low-bit loss as the display at this depth.
uint32_t Expected(int code) {
    const uint8_t* c = gGlyphColors[code];
    uint32_t pixel = ConvertRgbToPixel(gDisplay.pixelFormat, c[2], c[1], c[0]);
    uint8_t r, g, b;
    ConvertPixelToRgb(gDisplay.pixelFormat, pixel, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The fill colour after the same round trip through the display's pixel format.
uint32_t Background() {
    uint8_t r, g, b;
    uint32_t pixel = ConvertRgbToPixel(gDisplay.pixelFormat, 0x12, 0x34, 0x56);
    ConvertPixelToRgb(gDisplay.pixelFormat, pixel, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

} // namespace

// Arguments run x, y, height, slot, colour code, width, stride, bits. For "cut at the right", x =
// 17 puts bitmap columns 0 to 2 on slot columns 17 to 19, and the rest fall off the 20-wide slot.
// A result of 1 means part of the bitmap landed; 0 means it lay wholly outside.
TEST_P(GlyphStamp, ClipsAtEveryEdgeAndInksEveryNonzeroByte) {
    MakeSlot(1, 20, 10);
    // A 6 x 4 bitmap, stride 8: column i of row j holds i + j (0 only at the
    // top-left corner), padding bytes 0x77 that must never be read as ink.
    uint8_t bits[4 * 8];
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 8; ++i) {
            bits[j * 8 + i] = i < 6 ? uint8_t(i + j) : 0x77;
        }
    }
    struct Case {
        const char* what;
        int x, y, result;
    } cases[] = {
        {"inside", 2, 3, 1},
        {"three columns cut at the left", -3, 0, 1},
        {"cut at the top", 0, -2, 1},
        {"cut at the right", 17, 1, 1},
        {"cut at the bottom", 4, 8, 1},
        {"left of the slot", -6, 0, 0},
        {"above the slot", 0, -4, 0},
        {"at the right edge", 20, 0, 0},
        {"at the bottom edge", 0, 10, 0},
    };
    for (const Case& c : cases) {
        FillSlot(1, 0x563412);
        EXPECT_EQ(DrawGlyphMask(c.x, c.y, 4, 1, 3, 6, 8, bits), c.result) << c.what;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                int i = x - c.x, j = y - c.y;
                // Every coverage byte above 0 gives the full colour of code 3, not a blend, and
                // the padding columns 6 and 7 never land because only i < 6 is inked.
                bool ink = i >= 0 && i < 6 && j >= 0 && j < 4 && (i + j) != 0;
                ASSERT_EQ(gfxtest::PixelRgb(1, x, y), ink ? Expected(3) : Background())
                    << c.what << " at " << x << "," << y;
            }
        }
    }
}

// Code 15 must equal its own table round trip; at 24 and 32 bits, with no loss, it reads 0x080808,
// and at 16 bits code 0's raw pixel is 0xFFFF.
TEST_P(GlyphStamp, ColourCodesAndTheirLimits) {
    MakeSlot(1, 4, 1);
    const uint8_t one = 1;
    EXPECT_EQ(DrawGlyphMask(0, 0, 1, 1, 15, 1, 1, &one), 1);
    EXPECT_EQ(Expected(15), gfxtest::PixelRgb(1, 0, 0));
    if (GetParam() >= 24) {
        EXPECT_EQ(gfxtest::PixelRgb(1, 0, 0), 0x080808u);
    }
    // A code outside 0..15 (from a file or a save) is taken as 0.
    EXPECT_EQ(DrawGlyphMask(1, 0, 1, 1, 16, 1, 1, &one), 1);
    EXPECT_EQ(DrawGlyphMask(2, 0, 1, 1, -1, 1, 1, &one), 1);
    EXPECT_EQ(gfxtest::PixelRgb(1, 1, 0), Expected(0));
    EXPECT_EQ(gfxtest::PixelRgb(1, 2, 0), Expected(0));
    if (GetParam() == 16) {
        EXPECT_EQ(ReadSurfacePixel(GetSlotSurface(1), 1, 0), 0xFFFFu);
    }
    // An empty slot stamps nothing.
    EXPECT_EQ(DrawGlyphMask(0, 0, 1, 5, 0, 1, 1, &one), 0);
}

// About a third of the coverage bytes are 0 and the rest 0 to 64. A 37-wide, 40-high glyph at y =
// 2 on a 48 x 30 slot loses its rows from 28 on, and x = 17 or 30 also cuts it at the right, so
// clipping is compared too.
TEST_P(GlyphStamp, PackedKernelsPaintThePlainKernelsPixels) {
    std::mt19937 rng(7);
    std::vector<uint8_t> bits(37 * 40);
    for (uint8_t& b : bits) {
        b = rng() % 3 == 0 ? 0 : uint8_t(rng() % 65);
    }
    // The back buffer's bytes per pixel picks the kernel pair: 2 means the 16-bit pair, with the
    // pixel masked to its low 16 bits.
    int wide = SurfaceBytesPerPixel(GetSlotSurface(SLOT_BACK)) == 2 ? 0 : 1;
    if (GetParam() == 24) {
        GTEST_SKIP() << "24 bits has only the plain kernel";
    }
    for (int x : {0, 3, 17, 30}) {
        MakeSlot(1, 48, 30);
        MakeSlot(2, 48, 30);
        uint32_t pixel = 0x5A5A5A5A & (wide ? 0xFFFFFFFF : 0xFFFF);
        if (wide) {
            DrawGlyphMask32(x, 2, 40, 1, pixel, 37, 37, bits.data());
            DrawGlyphMask32Mmx(x, 2, 40, 2, pixel, 37, 37, bits.data());
        } else {
            DrawGlyphMask16(x, 2, 40, 1, pixel, 37, 37, bits.data());
            DrawGlyphMask16Mmx(x, 2, 40, 2, pixel, 37, 37, bits.data());
        }
        EXPECT_EQ(gfxtest::SlotPixels(1), gfxtest::SlotPixels(2)) << "x " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, GlyphStamp, ::testing::Values(16, 24, 32));
