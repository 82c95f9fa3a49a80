// Headless end to end: a test picture goes into the frame slot, is blitted to
// the back buffer and presented, and the input file's "dump" event writes it
// as a 24-bit RGB PNG, at every display depth. The expected picture is the
// test picture cut to the depth's channel widths and widened again by
// repeating the top bits (so full intensity stays 255).
#include "display_fixture.h"
#include "test_util.h"

#include "kit/png.h"
#include "platform/plat_clock.h"
#include "platform/plat_display.h"
#include "platform/plat_window.h"

namespace {

uint32_t TestColour(int x, int y) {
    if (x < 100 && y < 100) {
        return 0xFF8040; // RGB(255, 128, 64)
    }
    if (x >= 700 && y >= 500) {
        return 0xFFFFFF;
    }
    return uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t((x ^ y) & 255);
}

uint8_t Shown(uint32_t v, int bits) {
    v >>= 8 - bits;
    uint32_t out = v << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits) {
        out |= out >> bits;
    }
    return uint8_t(out);
}

struct Case {
    int depth;
    int redBits, greenBits, blueBits;
    uint32_t orange; // RGB(255, 128, 64) as dumped
};

// Names the case by its depth in test listings (not the struct's bytes).
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.depth << " bits";
}

struct Dump : ::testing::TestWithParam<Case> {
    testutil::TempDir dir;
    void TearDown() override { gfxtest::CloseDisplay(); }
};

} // namespace

TEST_P(Dump, PresentedFrameIsWrittenAsPng) {
    const Case& c = GetParam();
    std::string png = dir / "frame.png";
    std::string early = dir / "early.png";
    ASSERT_EQ(kit::WriteFileText(dir / "input.txt", "0 dump " + early + "\n30 dump " + png + "\n"),
              1);
    gfxtest::OpenDisplay(c.depth, dir / "input.txt");
    PlatMsg msg;
    ::testing::internal::CaptureStderr();
    while (PlatPeekMessage(&msg)) {
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nothing presented yet"), std::string::npos) << err;

    auto planes = gfxtest::MakePlanes(800, 600, TestColour);
    ASSERT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
    ASSERT_EQ(UploadPlanarImage(SLOT_FRAME, 800, 600, planes.data(), 1, nullptr, "test.qip"), 1);
    BltEntry list[] = {{SLOT_BACK, SLOT_FRAME, {0, 0, 800, 600}, {0, 0, 800, 600}, 0},
                       {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
    ASSERT_EQ(PresentFrame(WND_MAIN), 1);
    FillSlot(SLOT_BACK, 0); // drawn after the present: not in the dump
    PlatSleep(30);
    while (PlatPeekMessage(&msg)) {
    }

    kit::PngImage image;
    std::string error;
    ASSERT_EQ(kit::ReadPng(png, &image, &error), 1) << error;
    ASSERT_EQ(image.width, 800u);
    ASSERT_EQ(image.height, 600u);
    EXPECT_FALSE(image.hasAlpha);
    auto at = [&](int x, int y) {
        const uint8_t* p = &image.rgba[(size_t(y) * 800 + x) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(at(0, 0), c.orange);
    EXPECT_EQ(at(799, 599), 0xFFFFFFu);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            uint32_t t = TestColour(x, y);
            uint32_t want = uint32_t(Shown(t >> 16 & 255, c.redBits)) << 16 |
                            uint32_t(Shown(t >> 8 & 255, c.greenBits)) << 8 |
                            Shown(t & 255, c.blueBits);
            ASSERT_EQ(at(x, y), want) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, Dump,
                         ::testing::Values(Case{15, 5, 5, 5, 0xFF8442}, Case{16, 5, 6, 5, 0xFF8242},
                                           Case{24, 8, 8, 8, 0xFF8040},
                                           Case{32, 8, 8, 8, 0xFF8040}),
                         [](const auto& info) { return "Bpp" + std::to_string(info.param.depth); });

namespace {

// Presents the test picture, then fills a rectangle of the frame and
// presents again: only the rows the fill wrote go to the display (the back
// buffer notes them). Dumps the second picture into png.
void PresentPictureThenFill(const std::string& input, const std::string& png) {
    ASSERT_EQ(kit::WriteFileText(input, "30 dump " + png + "\n"), 1);
    gfxtest::OpenDisplay(32, input);
    auto planes = gfxtest::MakePlanes(800, 600, TestColour);
    ASSERT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
    ASSERT_EQ(UploadPlanarImage(SLOT_FRAME, 800, 600, planes.data(), 1, nullptr, "test.qip"), 1);
    ASSERT_EQ(PresentFrame(WND_MAIN), 1);
    SlotRect r{200, 300, 260, 310};
    FillSlotRect(SLOT_FRAME, 0x0000FF, &r);
    int32_t top = 0, bottom = 0;
    GetBackRowsWritten(&top, &bottom);
    EXPECT_EQ(top, 300);
    EXPECT_EQ(bottom, 310);
    ASSERT_EQ(PresentFrame(WND_MAIN), 1);
    PlatSleep(30);
    PlatMsg msg;
    while (PlatPeekMessage(&msg)) {
    }
}

} // namespace

// A present of the rows written since the last one shows the whole new
// picture: the rows left out hold what the last present showed, and the
// written rows the new pixels. With TESSIVON_CHECK_QUIET every present also
// compares the rows left out (the check passes here).
TEST(DumpRows, APresentOfTheWrittenRowsShowsTheWholePicture) {
    testutil::TempDir dir;
    setenv("TESSIVON_CHECK_QUIET", "1", 1);
    PlatRereadPresentCheck(); // read once per process: a test before may have read it unset
    PresentPictureThenFill(dir / "input.txt", dir / "rows.png");
    kit::PngImage image;
    std::string error;
    ASSERT_EQ(kit::ReadPng(dir / "rows.png", &image, &error), 1) << error;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            const uint8_t* p = &image.rgba[(size_t(y) * 800 + x) * 4];
            uint32_t got = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            bool filled = x >= 200 && x < 260 && y >= 300 && y < 310;
            ASSERT_EQ(got, filled ? 0xFF0000u : TestColour(x, y)) << x << "," << y;
        }
    }
    gfxtest::CloseDisplay();
    unsetenv("TESSIVON_CHECK_QUIET");
    PlatRereadPresentCheck();
}

// Writes a row of the frame without noting it, then fills a rectangle
// elsewhere and presents.
void PresentAnUnnotedRow() {
    setenv("TESSIVON_CHECK_QUIET", "1", 1);
    PlatRereadPresentCheck();
    gfxtest::OpenDisplay(32);
    CreateSlot(SLOT_FRAME, 800, 600);
    PresentFrame(WND_MAIN);
    Surface* frame = const_cast<Surface*>(PeekSlotSurface(SLOT_FRAME));
    frame->pixels[size_t(frame->pitch) * 450] = 0xFF; // not noted
    SlotRect r{0, 10, 4, 12};
    FillSlotRect(SLOT_FRAME, 0x0000FF, &r);
    PresentFrame(WND_MAIN);
}

// The check finds a row written behind the notes' back: the present of the
// written rows then aborts, naming the row.
TEST(DumpRowsDeathTest, TheCheckFindsARowWrittenUnnoted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(PresentAnUnnotedRow(), "row 450 differs");
}
