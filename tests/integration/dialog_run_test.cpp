// Whole headless runs with the quit question and the popup menu: the
// window's close request asks, the host's end request still ends without a
// question, the answers by key and pointer, and frame dumps of both sheets
// checked against the kit's own composition.
#include <gtest/gtest.h>

#include <sstream>

#include "game_run.h"
#include "kit/arc.h"
#include "kit/blend_ref.h"
#include "kit/dialog_images.h"
#include "kit/draw.h"
#include "kit/png.h"
#include "kit/reg.h"
#include "kit/resident_images.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"

namespace {

// Counts its frames into v1000 (the system file keeps it); the title script
// marks v1001.
constexpr const char* kCountFrames = "loop: OP_VAR 2, 1000, 0, 1\n"
                                     "OP_NEXT_FRAME\n"
                                     "OP_JUMP loop\n";
// A message that waits for the player (a right click opens the menu over it).
constexpr const char* kWaitOnMsg = "OP_TEXT 1, 0, \"メニューを開く\"\n"
                                   "idle: OP_NEXT_FRAME\n"
                                   "OP_JUMP idle\n";
constexpr const char* kTitle = "OP_VAR 1, 1001, 0, 1\n"
                               "idle: OP_NEXT_FRAME\n"
                               "OP_JUMP idle\n";

class DialogRunTest : public gamerun::GameRunTest {
  protected:
    void SetUp() override {
        kit::RegSection section;
        // The right button opens the popup menu.
        ASSERT_EQ(kit::SetSettingNumbers(section, "RButtonMode", {1}), 1);
        WriteStore(section);
        WriteChip();
    }
    void WriteGame(const char* start) {
        GameRunTest::WriteGame({{"START", start}, {"title", kTitle}});
    }
    // The game screen dimmed as the menu background shows it.
    static kit::RgbImage Dimmed(kit::RgbImage screen) {
        kit::BlendMaskedRef(
            &screen, kit::DrawSolid(800, 600, 0, 0, kit::kDimFilterRgb),
            kit::DrawMask(800, 600, [](uint32_t, uint32_t) { return kit::kDimFilterMask; }), 0, 0);
        return screen;
    }
    // Pixels of the rectangle where got and want differ, leaving out the
    // square of side 64 centred at (skipX, skipY) (where the cursor may be).
    static int CountDiffs(const kit::RgbImage& got, const kit::RgbImage& want, int x0, int y0,
                          int w, int h, int skipX = -1000, int skipY = -1000) {
        int n = 0;
        for (int y = y0; y < y0 + h; y++) {
            for (int x = x0; x < x0 + w; x++) {
                if (std::abs(x - skipX) < 32 && std::abs(y - skipY) < 32) {
                    continue;
                }
                size_t i = 3 * (size_t(y) * 800 + x);
                n += got.rgb[i] != want.rgb[i] || got.rgb[i + 1] != want.rgb[i + 1] ||
                     got.rgb[i + 2] != want.rgb[i + 2];
            }
        }
        return n;
    }
};

// The window's close button asks; the host's end request ends the run with
// the question still open, through the orderly path (system file and
// settings written).
TEST_F(DialogRunTest, CloseAsksTheQuitQuestionAndTheHostsEndStillEnds) {
    WriteGame(kCountFrames);
    ASSERT_EQ(Run("0 move 700 560\n"
                  "90 dump before.png\n"
                  "400 close\n"
                  "800 dump asked.png\n"
                  "1000 end\n"),
              0);
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    // The question holds the script: its frames stopped counting at the close.
    int16_t frames = SysVar(1000);
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 30);
    kit::Bytes reg;
    ASSERT_EQ(kit::ReadFileBytes(tmp_ / "store.reg", &reg), 1);
    EXPECT_NE(std::string(reg.begin(), reg.end()).find("\"MsgSpeed\""), std::string::npos);
    // The question over the dimmed game screen, with nothing selected.
    kit::RgbImage want = Dimmed(Dump("before.png"));
    kit::ComposeYesnoRef(&want, 3, -1, 1.0);
    kit::RgbImage got = Dump("asked.png");
    EXPECT_EQ(CountDiffs(got, want, kit::kYesnoX - 20, kit::kYesnoY - 20, kit::kYesnoW + 40,
                         kit::kYesnoH + 40),
              0);
}

TEST_F(DialogRunTest, TheQuitQuestionAnsweredNoGoesOnAndYesEnds) {
    WriteGame(kCountFrames);
    // No: the game goes on until the host ends it.
    ASSERT_EQ(Run("0 move 700 560\n"
                  "400 close\n"
                  "800 keydown escape\n830 keyup escape\n"
                  "2000 end\n"),
              0);
    int16_t goneOn = SysVar(1000);
    EXPECT_GE(goneOn, 90);
    EXPECT_TRUE(std::filesystem::exists(tmp_ / "game/savedata/save00"));
    // Yes: the run ends in the frame after the answer, writing the system
    // file and the settings.
    std::filesystem::remove(tmp_ / "game/savedata/save00");
    ASSERT_EQ(Run("0 move 700 560\n"
                  "400 close\n"
                  "700 keydown left\n730 keyup left\n"
                  "800 keydown return\n830 keyup return\n"
                  "2000 end\n"),
              0);
    // (The key-down at 700 moves to "yes"; RETURN answers it.)
    int16_t ended = SysVar(1000);
    EXPECT_LE(ended, 30);
}

// A right click opens the popup menu over the dimmed screen; its title item
// asks, and yes returns to the title script.
TEST_F(DialogRunTest, RightClickOpensThePopupMenuAndItsTitleItemWorks) {
    WriteGame(kWaitOnMsg);
    int32_t item1X = kit::kSysmenuX + int32_t(kit::kSysmenuItemX + kit::kSysmenuItemW / 2);
    int32_t item1Y = kit::kSysmenuY + int32_t(kit::kSysmenuItemY0 + kit::kSysmenuItemH / 2);
    int32_t titleY = item1Y + 3 * int32_t(kit::kSysmenuItemStep);
    int32_t yesX = kit::kYesnoX + int32_t(kit::kYesnoYesX) + 20;
    int32_t yesY = kit::kYesnoY + int32_t(kit::kYesnoBtnY) + 20;
    std::ostringstream in;
    in << "0 move 700 560\n"
       << "400 dump before.png\n"
       << "500 buttondown right\n530 buttonup right\n"
       << "1000 dump menu.png\n"
       << "1100 move " << item1X << " " << titleY << "\n"
       << "1200 buttondown left\n1230 buttonup left\n"
       << "1600 move " << yesX << " " << yesY << "\n"
       << "1700 buttondown left\n1730 buttonup left\n"
       << "3000 end\n";
    ASSERT_EQ(Run(in.str()), 0);
    EXPECT_EQ(SysVar(1001), 1) << err_;
    // The menu over the dimmed screen, its first item highlighted: the cursor
    // glided onto it (the cursor's own cell is left out).
    kit::RgbImage want = Dimmed(Dump("before.png"));
    kit::ComposeSysmenuRef(&want, 1, 0, 1.0);
    kit::RgbImage got = Dump("menu.png");
    EXPECT_EQ(CountDiffs(got, want, kit::kSysmenuX - 20, kit::kSysmenuY - 20, kit::kSysmenuW + 40,
                         kit::kSysmenuH + 40, item1X, item1Y),
              0);
}

} // namespace
