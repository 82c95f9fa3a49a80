// Save thumbnails (size rule and channel read-back), the gradient fill's
// steps, and the invert's clamping.
#include "display_fixture.h"
#include "test_util.h"

#include "gfx/gradient.h"
#include "gfx/thumb.h"
#include "base/cfg.h"
#include "base/base_blocks.h"

namespace {

// Slot index for the small pictures below. The tests expect SLOT_PIC + 1 to hold no slot, so calls
// on it fail.
constexpr int32_t SLOT_PIC = 40;

TEST(Thumbnail, SizeRuleAndFullRedAtEachDepth) {
    int32_t w, h;
    GetThumbnailSize(800, 600, &w, &h);
    EXPECT_EQ(w, THUMB_WIDTH);
    EXPECT_EQ(h, THUMB_HEIGHT);
    GetThumbnailSize(100, 50, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    // Three depths, each with filtering off and on, give six display sessions. Each one opens here
    // and closes at the end of the loop body, so slots don't carry over.
    for (int depth : {16, 24, 32}) {
        for (int32_t filter : {0, 1}) {
            gfxtest::OpenDisplay(depth);
            gSettings.UseFilt = filter;
            FillSlot(SLOT_FRAME, 0); // no frame slot yet: nothing
            ASSERT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
            FillSlot(SLOT_FRAME, 0x0000FF); // full red
            // planes starts as a non-null value, so the checks after each capture prove that the
            // call itself wrote the pointer: set on success, nullptr on failure.
            ThumbnailPlanes planes = reinterpret_cast<uint8_t*>(1);
            ASSERT_EQ(CaptureThumbnail(SLOT_FRAME, &planes), 1);
            ASSERT_NE(planes, nullptr);
            const int n = THUMB_WIDTH * THUMB_HEIGHT;
            // A 16-bit display keeps only five bits of red, so 255 reads back as 248 (binary
            // 11111000).
            uint8_t red = depth == 16 ? 248 : 255;
            // The planes come back as three blocks of n bytes each: blue first, then green at n,
            // then red at 2n.
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(planes[i], 0) << i;
                ASSERT_EQ(planes[n + i], 0) << i;
                ASSERT_EQ(planes[2 * n + i], red) << i;
            }
            FreeThumbnail(&planes);
            EXPECT_EQ(planes, nullptr);
            // An empty slot, and one too small for a pixel of thumbnail.
            planes = reinterpret_cast<uint8_t*>(1);
            EXPECT_EQ(CaptureThumbnail(SLOT_PIC, &planes), 0);
            EXPECT_EQ(planes, nullptr);
            ASSERT_EQ(CreateSlot(SLOT_PIC, 6, 600), 1);
            EXPECT_EQ(CaptureThumbnail(SLOT_PIC, &planes), 0);
            EXPECT_EQ(planes, nullptr);
            // Put the filter setting back so later tests don't run with filtering on.
            gSettings.UseFilt = 0;
            gfxtest::CloseDisplay();
        }
    }
}

class Paint : public ::testing::Test {
  protected:
    void SetUp() override {
        gfxtest::OpenDisplay(32);
        ASSERT_EQ(CreateSlot(SLOT_PIC, 40, 120), 1);
    }
    void TearDown() override { gfxtest::CloseDisplay(); }
    // The channel (0 blue, 1 green, 2 red) of column 5 in each row.
    std::vector<int> Column(int channel, int rows) {
        std::vector<int> out;
        for (int y = 0; y < rows; ++y) {
            // Shifting by 8 * channel picks one byte of PixelRgb's value, with blue in the low
            // byte. For example, blue 200 reads 0xC8.
            out.push_back(int(gfxtest::PixelRgb(SLOT_PIC, 5, y) >> (8 * channel)) & 0xFF);
        }
        return out;
    }
};

TEST_F(Paint, GradientSteps) {
    struct Case {
        const char* what;
        uint8_t a[3], b[3];
        int rows, channel;
        std::vector<int> (*want)(int rows);
    };
    const Case cases[] = {
        {"blue 239 to 255 over 24 rows stays 239",
         {239, 0, 0},
         {255, 0, 0},
         24,
         0,
         [](int n) { return std::vector<int>(size_t(n), 239); }},
        {"green 220 to 180 over 26 rows loses 2 a row",
         {0, 220, 0},
         {0, 180, 0},
         26,
         1,
         [](int n) {
             std::vector<int> v;
             for (int k = 0; k < n; ++k) {
                 v.push_back(220 - 2 * k);
             }
             return v;
         }},
        {"equal colours",
         {9, 99, 199},
         {9, 99, 199},
         10,
         2,
         [](int n) { return std::vector<int>(size_t(n), 199); }},
        {"a fall to 0 stops at 0",
         {0, 0, 220},
         {0, 0, 0},
         100,
         2,
         [](int n) {
             std::vector<int> v;
             for (int k = 0; k < n; ++k) {
                 // From k = 74 on, 220 - 3k goes below zero, so every later expected row is 0.
                 v.push_back(std::max(220 - 3 * k, 0));
             }
             return v;
         }},
    };
    for (const Case& c : cases) {
        FillSlot(SLOT_PIC, 0);
        ASSERT_EQ(FillGradientRect(c.a, c.b, {0, 0, 40, c.rows}, SLOT_PIC, 0), 1) << c.what;
        EXPECT_EQ(Column(c.channel, c.rows), c.want(c.rows)) << c.what;
        // The row just past the rect stays black, which shows the bottom edge is exclusive.
        EXPECT_EQ(gfxtest::PixelRgb(SLOT_PIC, 5, c.rows), 0u) << c.what;
    }
    // Mirror: up to B at half height and back.
    const uint8_t black[3] = {0, 0, 0}, blue[3] = {200, 0, 0};
    ASSERT_EQ(FillGradientRect(black, blue, {0, 0, 40, 4}, SLOT_PIC, 1), 1);
    // In mirror mode the four rows rise to B at row 2 (half of 4) and fall back at row 3, giving
    // 0, 100, 200, 100.
    EXPECT_EQ(Column(0, 4), (std::vector<int>{0, 100, 200, 100}));
    // No height, no slot; rows outside the slot are left out.
    EXPECT_EQ(FillGradientRect(black, blue, {0, 5, 40, 5}, SLOT_PIC, 0), 0);
    EXPECT_EQ(FillGradientRect(black, blue, {0, 0, 40, 5}, SLOT_PIC + 1, 0), 0);
    FillSlot(SLOT_PIC, 0);
    // The rect covers rows 110 to 129 of a 120-row slot. Only rows 110 to 119 are painted, and the
    // call still returns 1.
    EXPECT_EQ(FillGradientRect(blue, blue, {0, 110, 40, 130}, SLOT_PIC, 0), 1);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_PIC, 5, 119), 0xC8u);
    EXPECT_EQ(FillGradientRect(blue, blue, {-5, 0, 40, 3}, SLOT_PIC, 0), 1);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_PIC, 5, 0), 0u);
}

TEST_F(Paint, InvertClampsToTheScreenAndTheSlot) {
    ASSERT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
    Surface* s = GetSlotSurface(SLOT_FRAME);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            // Each pixel gets x * 7 + y * 13, so the check at (3, 2) expects 47 before inversion.
            WriteSurfacePixel(s, x, y, uint32_t(x * 7 + y * 13));
        }
    }
    auto before = gfxtest::SlotPixels(SLOT_FRAME);
    SlotRect r{-10, -10, 900, 700};
    // The rect is clamped in place, and the test reads the clamped bounds back from r.
    ASSERT_EQ(InvertSlotRect(SLOT_FRAME, &r), 1);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    EXPECT_EQ(ReadSurfacePixel(s, 3, 2), ~uint32_t(3 * 7 + 2 * 13)); // the fourth byte too
    // Inverting the same rect twice must restore every pixel to the snapshot taken before the
    // first inversion.
    ASSERT_EQ(InvertSlotRect(SLOT_FRAME, &r), 1);
    EXPECT_EQ(gfxtest::SlotPixels(SLOT_FRAME), before);
    // A slot smaller than the screen: only the slot's own pixels change.
    FillSlot(SLOT_PIC, 0);
    SlotRect all{0, 0, 800, 600};
    // The screen-sized rect is cut to the 40 by 120 slot, and all its black pixels turn to
    // 0xFFFFFFFF.
    ASSERT_EQ(InvertSlotRect(SLOT_PIC, &all), 1);
    for (uint32_t p : gfxtest::SlotPixels(SLOT_PIC)) {
        ASSERT_EQ(p, 0xFFFFFFFFu);
    }
    // outside starts at x 50, past the slot's 40-pixel width, and empty has zero width. Both calls
    // are expected to return 0.
    SlotRect outside{50, 0, 60, 10}, empty{5, 5, 5, 9};
    EXPECT_EQ(InvertSlotRect(SLOT_PIC, &outside), 0);
    EXPECT_EQ(InvertSlotRect(SLOT_PIC, &empty), 0);
    EXPECT_EQ(InvertSlotRect(SLOT_PIC + 1, &all), 0);
}

} // namespace
