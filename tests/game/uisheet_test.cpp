// Precomposition of a page's sheet on the headless display, against the
// kit's own model of it: the kit's settings sheet whole, and small sheets for
// the masks' edge cases (full, empty, too few, damaged, too many).
#include "gfx/display_fixture.h"
#include "test_util.h"

#include <string>
#include <vector>

#include "base/cfg.h"
#include "game/uisheet.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "kit/draw.h"
#include "kit/screen_images.h"
#include "sound/snd_fixture.h"
#include "base/base_blocks.h"

namespace {

// Each test gets a fresh temp dir, used as install root for the chip archive, plus a zeroed parts
// table that LoadSheet fills and PrecomposeUiParts reads.
struct UiSheetTest : ::testing::Test {
    testutil::TempDir tmp;
    // One entry past UI_SHEET_MAX, so the count of UI_SHEET_MAX + 1 handed over in
    // NoMoreThanTheSheetsSlots stays inside the array.
    QipEntry parts[UI_SHEET_MAX + 1] = {};

    void SetUp() override {
        gfxtest::OpenDisplay(32);
        // Settings are reset on both sides of every test so that none carries over to the next.
        gSettings = {};
        sndtest::SetInstall(tmp.path(), tmp.path(), 2);
    }
    void TearDown() override {
        // Runs one past SLOT_SCREEN_LAST to also free the marker slot that
        // NoMoreThanTheSheetsSlots creates there.
        for (int32_t s = SLOT_SCREEN; s <= SLOT_SCREEN_LAST + 1; s++) {
            FreeSlot(s);
        }
        gSettings = {};
        gfxtest::CloseDisplay();
    }
    void WriteChip(const std::vector<kit::ChipEntry>& entries) {
        ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", entries), 1);
    }
    // The game screen in SLOT_FRAME: a colour per position.
    static kit::RgbImage PutGameScreen() {
        // Red comes from x * 3, green from y and blue from x + y, each cut to a byte; e.g. (100,
        // 10) gives 300 & 0xFF = 0x2C, 0x0A and 110 = 0x6E, so 0x2C0A6E.
        auto colour = [](int x, int y) {
            return uint32_t((x * 3) & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF);
        };
        std::vector<uint8_t> planes = gfxtest::MakePlanes(800, 600, colour);
        // The slot is created only once; the later cases of MaskEdgeCases reuse it and just
        // overwrite its pixels.
        if (GetSlotSurface(SLOT_FRAME) == nullptr) {
            EXPECT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
        }
        EXPECT_EQ(PutPlanarImage(planes.data(), SLOT_FRAME, 800, 600, 0, 0, 0, 0), 1);
        // The same colour function drawn by the kit and cropped to 24-bit RGB gives the expected
        // game screen for the reference composition.
        kit::QipImageSource img = kit::DrawPicture(800, 600, 0, 0, 0, colour);
        return kit::CropQip24(img, 0, 0, 800, 600);
    }
    // Loads every image of the sheet into SLOT_SCREEN + k.
    int32_t LoadSheet(const char* file, int32_t count) {
        // Image k goes to slot SLOT_SCREEN + k under the 1-based index k + 1. The first failure
        // returns 0 and leaves the slots loaded so far for TearDown to free.
        for (int32_t k = 0; k < count; k++) {
            uint32_t bpp = 0;
            if (!LoadQipToSurfaceEx(SLOT_SCREEN + k, uint32_t(k + 1), &parts[k], &bpp, CHIP_ARCHIVE,
                                    file)) {
                return 0;
            }
        }
        return 1;
    }
    static kit::RgbImage SlotRgb(int32_t slot) { return gfxtest::SlotRgb(slot); }
};

TEST_F(UiSheetTest, SettingsSheetMatchesTheKitsComposition) {
    WriteChip(kit::ScreenChipEntries());
    kit::RgbImage game = PutGameScreen();
    ASSERT_EQ(LoadSheet("cfgbg.qip", kit::kCfgImages), 1);
    ASSERT_EQ(PrecomposeUiParts("cfgbg.msk", SLOT_SCREEN, parts, kit::kCfgImages), 1);
    // The reference composes the kit's own images and masks over the same game screen, so both
    // sides start from identical input.
    std::vector<kit::RgbImage> want =
        kit::PrecomposeSheetRef(game, kit::CfgSheetImages(), kit::CfgSheetMasks());
    ASSERT_EQ(want.size(), kit::kCfgImages);
    for (uint32_t k = 0; k < kit::kCfgImages; k++) {
        EXPECT_EQ(kit::DiffRgb(SlotRgb(SLOT_SCREEN + int32_t(k)), want[k]), "")
            << "image " << k + 1;
    }
}

// A sheet of a background and three 40 x 20 parts; mask variants per case.
TEST_F(UiSheetTest, MaskEdgeCases) {
    // The third and fourth arguments place each part on the background; the empty-mask check
    // further down reads the background at (300, 60) + (5, 5).
    std::vector<kit::QipImageSource> images = {
        kit::DrawPicture(800, 600, 0, 0, 0, [](int x, int y) { return uint32_t(x ^ y) & 0xFFu; }),
        kit::DrawSolid(40, 20, 100, 50, 0xFF0000),
        kit::DrawSolid(40, 20, 300, 60, 0x00FF00),
        kit::DrawSolid(40, 20, 500, 70, 0x0000FF),
    };
    auto full = [](uint32_t w, uint32_t h) {
        return kit::DrawMask(w, h, [](int, int) { return 255u; });
    };
    auto none = [](uint32_t w, uint32_t h) {
        return kit::DrawMask(w, h, [](int, int) { return 0u; });
    };
    kit::QipImageSource half =
        kit::DrawMask(800, 600, [](int x, int) { return x < 400 ? 0u : 200u; });
    struct Case {
        const char* name;
        std::vector<kit::QipImageSource> masks;
        int32_t count; // images handed to the call
        int32_t result;
    };
    // The last two cases fail on size: a 41-wide mask against a 40-wide part, and a 40 x 20 first
    // mask against the 800 x 600 background.
    std::vector<Case> cases = {
        {"full and empty masks", {half, full(40, 20), none(40, 20), full(40, 20)}, 4, 1},
        {"fewer masks than images", {half, full(40, 20), none(40, 20)}, 4, 1},
        {"more masks than images",
         {half, full(40, 20), none(40, 20), full(40, 20), full(8, 8)},
         3,
         1},
        {"a mask of another size", {half, full(40, 20), none(41, 20), full(40, 20)}, 4, 0},
        {"the background's mask of another size", {full(40, 20), full(40, 20)}, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteChip(
            {{"sheet.qip", kit::BuildQip(images, 24)}, {"sheet.msk", kit::BuildMsk(c.masks)}});
        kit::RgbImage game = PutGameScreen();
        ASSERT_EQ(LoadSheet("sheet.qip", 4), 1);
        ASSERT_EQ(PrecomposeUiParts("sheet.msk", SLOT_SCREEN, parts, c.count), c.result);
        // A refused call gives nothing to compare, so the pixel checks are skipped.
        if (c.result == 0) {
            continue;
        }
        // The reference receives only the images the call was given.
        std::vector<kit::QipImageSource> used(images.begin(), images.begin() + c.count);
        std::vector<kit::RgbImage> want = kit::PrecomposeSheetRef(game, used, c.masks);
        for (int32_t k = 0; k < 4; k++) {
            kit::RgbImage got = SlotRgb(SLOT_SCREEN + k);
            // An image is composed only when it is within count and has a mask. Image 4 has no
            // mask in "fewer masks" and lies beyond count 3 in "more masks", so it stays as
            // loaded.
            if (k < c.count && k < int32_t(c.masks.size())) {
                EXPECT_EQ(kit::DiffRgb(got, want[size_t(k)]), "") << "image " << k + 1;
            } else {
                EXPECT_EQ(kit::DiffRgb(got, kit::CropQip24(images[size_t(k)], 0, 0, 40, 20)), "")
                    << "image " << k + 1 << " stays as loaded";
            }
        }
        // Full mask: the part itself; empty mask: the new background under it.
        if (c.count >= 3) {
            // The red part, under a full mask, keeps its own colour.
            EXPECT_EQ(gfxtest::PixelRgb(SLOT_SCREEN + 1, 5, 5), 0xFF0000u);
            // The green part, under an empty mask, shows the composed background at its own
            // position plus (5, 5).
            EXPECT_EQ(gfxtest::PixelRgb(SLOT_SCREEN + 2, 5, 5),
                      gfxtest::PixelRgb(SLOT_SCREEN, 305, 65));
        }
    }
}

TEST_F(UiSheetTest, MissingOrDamagedMaskFileFails) {
    std::vector<kit::QipImageSource> images = {kit::DrawSolid(800, 600, 0, 0, 0x102030),
                                               kit::DrawSolid(40, 20, 10, 10, 0xFF0000)};
    kit::Bytes masks = kit::BuildMsk({kit::DrawMask(800, 600, [](int, int) { return 255u; }),
                                      kit::DrawMask(40, 20, [](int, int) { return 255u; })});
    // Keeps only the first half of the mask file's bytes.
    kit::Bytes cut(masks.begin(), masks.begin() + masks.size() / 2);
    WriteChip({{"sheet.qip", kit::BuildQip(images, 24)}, {"cut.msk", cut}});
    PutGameScreen();
    ASSERT_EQ(LoadSheet("sheet.qip", 2), 1);
    // A name that the archive does not hold.
    EXPECT_EQ(PrecomposeUiParts("gone.msk", SLOT_SCREEN, parts, 2), 0);
    EXPECT_EQ(PrecomposeUiParts("cut.msk", SLOT_SCREEN, parts, 2), 0);
}

// A mask file of 102 masks never reaches past the 101 sheet slots.
TEST_F(UiSheetTest, NoMoreThanTheSheetsSlots) {
    std::vector<kit::QipImageSource> images = {kit::DrawSolid(800, 600, 0, 0, 0x102030)};
    std::vector<kit::QipImageSource> masks = {
        kit::DrawMask(800, 600, [](int, int) { return 255u; })};
    // UI_SHEET_MAX small parts, each at x = k with an empty mask, after a background under a full
    // mask.
    for (int32_t k = 1; k <= UI_SHEET_MAX; k++) {
        images.push_back(kit::DrawSolid(4, 4, uint32_t(k), 0, 0xFF0000));
        masks.push_back(kit::DrawMask(4, 4, [](int, int) { return 0u; }));
    }
    WriteChip({{"big.qip", kit::BuildQip(images, 24)}, {"big.msk", kit::BuildMsk(masks)}});
    PutGameScreen();
    ASSERT_EQ(LoadSheet("big.qip", UI_SHEET_MAX), 1);
    std::vector<uint8_t> marker = gfxtest::MakePlanes(4, 4, [](int, int) { return 0x00FF00u; });
    // A green marker sits in the slot just past the sheet's range, so any write beyond that range
    // would show.
    ASSERT_EQ(CreateSlot(SLOT_SCREEN_LAST + 1, 4, 4), 1);
    ASSERT_EQ(PutPlanarImage(marker.data(), SLOT_SCREEN_LAST + 1, 4, 4, 0, 0, 0, 0), 1);
    // The call is handed one more image than the sheet has slots and still succeeds, while the
    // marker must stay green.
    EXPECT_EQ(PrecomposeUiParts("big.msk", SLOT_SCREEN, parts, UI_SHEET_MAX + 1), 1);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_SCREEN_LAST + 1, 1, 1), 0x00FF00u);
    // The last part's empty mask lets the solid background colour through.
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_SCREEN_LAST, 1, 1), 0x102030u); // composed: background
}

} // namespace
