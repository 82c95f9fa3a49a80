// Whole headless runs of the settings screen: the script opens it, the input
// file changes items with the pointer and the keys, and the settings store
// holds the new values after the run.
#include <gtest/gtest.h>

#include <sstream>

#include "game_run.h"
#include "kit/arc.h"
#include "kit/blend_ref.h"
#include "kit/png.h"
#include "kit/reg.h"
#include "kit/screen_images.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "test_util.h"

namespace {

class ScreensRunTest : public gamerun::GameRunTest {
  protected:
    void SetUp() override {
        kit::RegSection section;
        ASSERT_EQ(kit::SetSettingNumbers(section, "Volume", {1000, 1000, 1000, 1000}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "MsgSpeed", {0}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "AutoMsg", {5}), 1);
        // The system pointer stands for the game cursor: the dumps show the
        // screens alone.
        ASSERT_EQ(kit::SetSettingNumbers(section, "SystemDraw", {1}), 1);
        WriteStore(section);
        WriteGame({{"START", "OP_CFG_SCREEN\nidle:\n OP_NEXT_FRAME\n OP_JUMP idle\n"}});
        WriteChip(kit::ScreenChipEntries());
    }
    // A 32-bit number of the store's value at index i.
    int32_t StoreNumber(const std::string& name, size_t i) {
        std::string text;
        kit::Bytes bytes;
        EXPECT_EQ(kit::ReadFileBytes(tmp_ / "store.reg", &bytes), 1);
        text.assign(bytes.begin(), bytes.end());
        std::vector<kit::RegSection> sections;
        std::string error;
        EXPECT_EQ(kit::ParseRegText(text, &sections, &error), 1) << error;
        const kit::RegSection* s = kit::FindRegSection(sections, kit::kRegSection);
        const kit::RegValue* v = s ? kit::FindRegValue(*s, name) : nullptr;
        if (v == nullptr || v->bytes.size() < 4 * (i + 1)) {
            return -1;
        }
        return int32_t(kit::GetU32(v->bytes, 4 * i));
    }
};

TEST_F(ScreensRunTest, SettingsChangedOnTheScreenAreStored) {
    // The voice volume's sixth step (600) with the pointer; the keys move
    // from their own place (the grid's first cell, the first message speed,
    // whatever the pointer hovers) right to the second message speed and
    // confirm it.
    std::vector<kit::QipImageSource> images = kit::CfgSheetImages();
    int32_t stepX = int32_t(images[26].x) + 24 * 5 + 5, stepY = int32_t(images[26].y) + 5;
    std::ostringstream in;
    in << "1000 move " << stepX << " " << stepY << "\n"
       << "1200 buttondown left\n1260 buttonup left\n"
       << "1700 keydown right\n1760 keyup right\n"
       << "1900 keydown return\n1960 keyup return\n"
       << "2500 keydown escape\n2560 keyup escape\n"
       << "4000 end\n";
    ASSERT_EQ(Run(in.str()), 0) << err_;
    EXPECT_EQ(StoreNumber("Volume", 3), 600) << err_;
    EXPECT_EQ(StoreNumber("Volume", 2), 1000);
    EXPECT_EQ(StoreNumber("MsgSpeed", 0), 1) << err_;
}

// The settings screen as the player sees it once it has faded in: the sheet
// composed over the (empty, black) game screen, every part at its place.
TEST_F(ScreensRunTest, SettingsScreenDumpShowsTheSheet) {
    ASSERT_EQ(Run("1500 dump cfg.png\n2000 end\n"), 0) << err_;
    kit::RgbImage got = Dump("cfg.png");
    kit::RgbImage black;
    black.width = 800;
    black.height = 600;
    black.rgb.assign(800 * 600 * 3, 0);
    std::vector<kit::RgbImage> looks =
        kit::PrecomposeSheetRef(black, kit::CfgSheetImages(), kit::CfgSheetMasks());
    kit::CfgValues values;
    values.autoMsg = 5;
    values.systemDraw = 1;
    for (int c = 0; c < 4; c++) {
        values.volume[c] = 1000;
    }
    kit::RgbImage want = kit::CfgScreenRef(looks, 0, values);
    kit::PasteRgb(&want, got, 468, 60, 208, 28, 468, 60); // the font name's text
    EXPECT_EQ(kit::DiffRgb(got, want), "");
}

} // namespace
