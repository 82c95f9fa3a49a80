// Pixel formats at 15, 16, 24 and 32 bits per pixel: masks, shifts, losses,
// both conversions and the packed masks, read from a real display set-up.
#include "display_fixture.h"

#include "gfx/cpu.h"
#include "gfx/pixfmt.h"
#include "gfx/gfx_blocks.h"

namespace {

struct Depth {
    int depth; // TESSIVON_DEPTH
    int bpp;
    uint32_t red, green, blue; // the masks of PixelFormatInfo
    uint8_t redShift, greenShift, blueShift;
    uint8_t redLoss, greenLoss, blueLoss;
    uint64_t packedRed;
    uint32_t orange; // RGB(255, 128, 64)
    uint32_t white;
    uint32_t orangeBack; // the orange pixel read back, 0xRRGGBB
};

const Depth kDepths[] = {
    {15, 16, 0x7C007C00, 0x03E003E0, 0x001F001F, 10, 5, 0, 3, 3, 3, 0x7C007C007C007C00ull, 0x7E08,
     0x7FFF, 0xF88040},
    {16, 16, 0xF800F800, 0x07E007E0, 0x001F001F, 11, 5, 0, 3, 2, 3, 0xF800F800F800F800ull, 0xFC08,
     0xFFFF, 0xF88040},
    {24, 24, 0xFF0000, 0xFF00, 0xFF, 16, 8, 0, 0, 0, 0, 0xFF0000FF0000ull, 0xFF8040, 0xFFFFFF,
     0xFF8040},
    {32, 32, 0xFF0000, 0xFF00, 0xFF, 16, 8, 0, 0, 0, 0, 0xFF000000FF0000ull, 0xFF8040, 0xFFFFFF,
     0xFF8040},
};

// Names the case by its depth in test listings (not the struct's bytes).
void PrintTo(const Depth& d, std::ostream* out) {
    *out << d.depth << " bits";
}

class PixelFormat : public ::testing::TestWithParam<Depth> {
  protected:
    void SetUp() override { gfxtest::OpenDisplay(GetParam().depth); }
    void TearDown() override { gfxtest::CloseDisplay(); }
};

} // namespace

TEST_P(PixelFormat, ReadFromTheDisplay) {
    const Depth& d = GetParam();
    const PixelFormatInfo& f = gDisplay.pixelFormat;
    EXPECT_EQ(gDisplay.bpp, d.bpp);
    EXPECT_EQ(f.redMask, d.red);
    EXPECT_EQ(f.greenMask, d.green);
    EXPECT_EQ(f.blueMask, d.blue);
    EXPECT_EQ(f.redShift, d.redShift);
    EXPECT_EQ(f.greenShift, d.greenShift);
    EXPECT_EQ(f.blueShift, d.blueShift);
    EXPECT_EQ(f.redLoss, d.redLoss);
    EXPECT_EQ(f.greenLoss, d.greenLoss);
    EXPECT_EQ(f.blueLoss, d.blueLoss);
    MmxChannelMasks m{};
    BuildMmxChannelMasks(f, gDisplay.bpp, &m);
    EXPECT_EQ(m.red, d.packedRed);
}

TEST_P(PixelFormat, ConvertsBothWays) {
    const Depth& d = GetParam();
    const PixelFormatInfo& f = gDisplay.pixelFormat;
    EXPECT_EQ(ConvertRgbToPixel(f, 255, 128, 64), d.orange);
    EXPECT_EQ(ConvertColorrefToPixel(f, 0x004080FF), d.orange); // COLORREF 0x00BBGGRR
    EXPECT_EQ(ConvertRgbToPixel(f, 255, 255, 255), d.white);    // 5-5-5 keeps its top bit 0
    EXPECT_EQ(ConvertRgbToPixel(f, 0, 0, 0), 0u);
    uint8_t r, g, b;
    ConvertPixelToRgb(f, d.orange, &r, &g, &b);
    EXPECT_EQ(uint32_t(r) << 16 | uint32_t(g) << 8 | b, d.orangeBack);
    // Low bits are dropped, not rounded: 7 is below the first step of a 5-bit field.
    EXPECT_EQ(ConvertRgbToPixel(f, 7, 0, 0), d.redLoss == 3 ? 0u : 7u << 16);
    // Filled and uploaded pixels follow the same rule.
    ASSERT_EQ(CreateSlot(3, 4, 1), 1);
    FillSlot(3, 0x004080FF);
    EXPECT_EQ(ReadSurfacePixel(GetSlotSurface(3), 3, 0), d.orange);
    auto planes = gfxtest::MakePlanes(4, 1, [](int, int) { return 0xFF8040u; });
    ASSERT_EQ(UploadPlanarImage(3, 4, 1, planes.data(), 1, nullptr, "x.qip"), 1);
    EXPECT_EQ(ReadSurfacePixel(GetSlotSurface(3), 0, 0), d.orange);
    EXPECT_EQ(GetSlotSurface(3)->colorKey, d.orange);
    if (d.bpp == 32) { // the fourth byte stays 0
        EXPECT_EQ(GetSlotSurface(3)->pixels[3], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PixelFormat, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return "Bpp" + std::to_string(info.param.depth); });

TEST(CpuFeatures, FlagsFollowTheProcessorUnlessPlainIsAsked) {
    unsetenv("TESSIVON_CPU");
    CpuFeatures f{};
    GetCpuFeatures(&f);
#if defined(__x86_64__)
    EXPECT_EQ(HasCpuid(), 1);
    EXPECT_EQ(f.mmx, 1u); // every 64-bit processor has MMX, SSE and SSE2
    EXPECT_EQ(f.sse2, 1u);
    EXPECT_EQ(GetSimdFlags(), SIMD_MMX | SIMD_SSE);
    EXPECT_EQ(strlen(f.vendor), 12u);
#endif
    setenv("TESSIVON_CPU", "plain", 1);
    EXPECT_EQ(GetSimdFlags(), 0u);
    gfxtest::OpenDisplay(32);
    EXPECT_EQ(gDisplay.mmx, 0u);
    EXPECT_EQ(gDisplay.sse, 0u);
    gfxtest::CloseDisplay();
    unsetenv("TESSIVON_CPU");
}

TEST(CpuFeatures, FillsStoreTheValueCountTimes) {
    uint16_t a[6] = {};
    uint32_t b[4] = {};
    Fill16(a + 1, 0x7C1F, 4);
    Fill32(b, 0xFF00FF, 3);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[4], 0x7C1F);
    EXPECT_EQ(a[5], 0);
    EXPECT_EQ(b[2], 0xFF00FFu);
    EXPECT_EQ(b[3], 0u);
}
