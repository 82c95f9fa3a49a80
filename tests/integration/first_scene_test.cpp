// A game maker's first scenes, written from `tessivon-kit ops` alone (its
// header, the operands and the one-line description of each instruction),
// built with the kit's commands as README's walkthrough does and
// played headless: a background, a sprite, a line of text, a choice, music
// and the end; clickable regions read in a loop that branches on the pick;
// a message broken over two lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "demo_run.h"
#include "game_run.h"
#include "kit_scene.h"
#include "kit/glyph_ref.h"
#include "kit/png.h"
#include "kit/scene_images.h"
#include "text_check.h"

namespace {

// The scene as a game maker writes it after reading `tessivon-kit ops`.
constexpr const char* kFirstScene = R"(; My first scene.
    OP_SCRIPT_NO 1                          ; this script's number, for the read marks
    OP_BGM 0, 0, "theme"                    ; music: theme.ogg from bgm.arc, looping
    OP_BG 0, 0, 0, 0, "BG01"                ; background BG01.qip, its window from (0, 0)
    OP_SPRITE 0, 300, 200, 0, 0, "CHARA1"   ; sprite 0, CHARA1.qip with CHARA1.msk
    OP_TRANS 25, 500                        ; cross-fade it all in over half a second
    OP_NAMED_TEXT 1, 0, 0, "ミナ", "はじめまして。"
    OP_CHOICE 2
    .item 10, "川へ", 0, 1, 3, 1, 1000, 0, 1  ; action 3: v1000 = 1
    .item 11, "町へ", 0, 1, 3, 1, 1000, 0, 2  ; v1000 = 2
    OP_TEXT 2, 0, "またね。"
    OP_BGM_STOP 1, 300                      ; the music fades out
    OP_END_GAME
)";

// Two places to pick, read as `ops` says of OP_REGION_READ: the first
// variable is 1 for a confirmed pick, -1 for a cancelled one, 0 while
// nothing happened, and the region comes from the second. PICK polls once a
// frame and branches on 1 and -1.
constexpr const char* kPickScript =
    R"(; PICK: waits for a pick; v40 = 1 confirmed, 2 cancelled; v41 = the region.
poll:
    OP_REGION_READ 20, 21                   ; v20: 1 confirmed, -1 cancelled, 0 nothing
    OP_IF 3, 20, 1, notConfirmed            ; confirmed: goes on
    OP_VAR 1, 40, 0, 1
    OP_VAR 1, 41, 1, 21                     ; the region under the pointer or the keys
    OP_RETURN
notConfirmed:
    OP_IF 3, 20, -1, poll                   ; cancelled: goes on; nothing yet: poll again
    OP_VAR 1, 40, 0, 2
    OP_VAR 1, 41, 1, 21
    OP_RETURN
)";

// Four picks in a row, each kept in the system file's variables.
constexpr const char* kPickScene = R"(; Two doors, picked four times.
    OP_SCRIPT_NO 1
    OP_BG 0, 0, 0, 0, "BG02"
    OP_TRANS 0, 0
    OP_VAR 1, 10, 0, 1                      ; region 1 enabled (the table's --var 1=10)
    OP_VAR 1, 11, 0, 1                      ; region 2 enabled
    OP_REGION_TABLE "PICK"                  ; PICK.tbl, its map PICKMAP.msk
    OP_CALL_SCRIPT "PICK"
    OP_VAR 1, 1000, 1, 40
    OP_VAR 1, 1001, 1, 41
    OP_CALL_SCRIPT "PICK"
    OP_VAR 1, 1002, 1, 40
    OP_CALL_SCRIPT "PICK"
    OP_VAR 1, 1003, 1, 40
    OP_VAR 1, 1004, 1, 41
    OP_CALL_SCRIPT "PICK"
    OP_VAR 1, 1005, 1, 40
    OP_REGION_FREE 0
    OP_END_GAME
)";

// The region map: region 1 on the left, region 2 on the right, nothing
// between and around them.
constexpr demorun::Rect kRegion1 = {100, 100, 300, 300};
constexpr demorun::Rect kRegion2 = {500, 100, 700, 300};

// A message broken with \n, as `ops` says of OP_TEXT.
constexpr const char* kTwoLineScene = R"(    OP_BG 0, 0, 0, 0, "BG02"
    OP_TRANS 0, 0
    OP_TEXT 1, 0, "川の音が聞こえる。\n夜はまだ長い。"
    OP_END_GAME
)";
const std::string kFirstLine = "川の音が聞こえる。";
const std::string kSecondLine = "夜はまだ長い。";

class FirstSceneTest : public kitscene::KitSceneTest {};

// The kit's description of every instruction the scene uses is enough to
// play it: the scene shows, the message waits for a click, the choice for a
// pick whose action sets the variable, the music sounds, and the end-game
// instruction ends the program in order.
TEST_F(FirstSceneTest, AsWrittenFromTheOpsListItPlays) {
    std::filesystem::create_directories(tmp_ / "work");
    std::filesystem::create_directories(tmp_ / "game");
    ASSERT_EQ(kit::WriteFileText(tmp_ / "work/START.tsa", kFirstScene), 1);
    const std::string game = tmp_ / "game";
    const std::string work = tmp_ / "work";
    for (const std::string& args : {
             "asm " + work + "/START.tsa " + work + "/START.qsc",
             "arc " + game + "/RIO.ARC " + work + "/START.qsc",
             "chip " + game + "/CHIP.ARC",
             "ogg " + work + "/theme.ogg tone:440:3000",
             "arc " + game + "/bgm.arc " + work + "/theme.ogg",
             "reg " + (tmp_ / "store.reg") + " --install-type 2 --install-dir " + game +
                 " --install-src " + game,
         }) {
        ASSERT_EQ(Kit(args), 0) << args << "\n" << KitOutput();
    }
    // The player: looks at the scene with its message, clicks it away, picks
    // the second way, clicks the last line away.
    std::string input = "1800 dump scene.png\n"
                        "2000 move " +
                        std::to_string(demorun::kFreeX) + " " + std::to_string(demorun::kFreeY) +
                        "\n2000 buttondown left\n2030 buttonup left\n"
                        "3300 dump choice.png\n"
                        "3500 move " +
                        std::to_string(demorun::kRowCentreX) + " " +
                        std::to_string(demorun::RowCentreY(1)) +
                        "\n3500 buttondown left\n3530 buttonup left\n"
                        "4800 dump after.png\n"
                        "5000 buttondown left\n5030 buttonup left\n"
                        "15000 end\n";
    ASSERT_EQ(Run(input, "env TESSIVON_AUDIO='" + (tmp_ / "sound.wav") + "'"), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;

    // The background and the sprite: BG01's own pixels where the sprite is
    // not, others where it is; the message with its speaker's name plate.
    kit::RgbImage scene = Dump("scene.png");
    kit::RgbImage bg = kit::CropQip24(kit::SceneBgImage(1), 0, 0, 800, 600);
    auto at = [](const kit::RgbImage& image, int32_t x, int32_t y) {
        return demorun::Crop(image, {x, y, x + 1, y + 1});
    };
    EXPECT_EQ(at(scene, 40, 40), at(bg, 40, 40));
    EXPECT_NE(at(scene, 400, 300), at(bg, 400, 300));
    EXPECT_TRUE(demorun::NamePlateShown(scene));
    // The choice, then the line after it, without the panel.
    EXPECT_TRUE(demorun::ChoicePanelShown(Dump("choice.png"), demorun::ArtPalette()));
    kit::RgbImage after = Dump("after.png");
    EXPECT_FALSE(demorun::ChoicePanelShown(after, demorun::ArtPalette()));
    EXPECT_FALSE(demorun::NamePlateShown(after));
    // The second item's action ran (v1000 is kept in the system file).
    EXPECT_EQ(SysVar(1000), 2);
    // The music: a tone in the sound the run played.
    EXPECT_GT(gamerun::WavPeak(tmp_ / "sound.wav"), 4000);
}

// A scene that reads the regions in a loop and branches on the pick, as
// `ops` describes OP_REGION_READ: a left click and Enter confirm (1), a right
// click and Space cancel (-1), and the region comes from the second
// variable: the mouse's or the one the arrow keys picked.
TEST_F(FirstSceneTest, RegionsReadInALoopBranchOnConfirmAndCancel) {
    std::filesystem::create_directories(tmp_ / "work");
    kit::PngImage map;
    map.width = 800;
    map.height = 600;
    map.rgba.assign(800 * 600 * 4, 0);
    for (uint32_t y = 0; y < 600; y++) {
        for (uint32_t x = 0; x < 800; x++) {
            uint8_t id = 0;
            for (const auto& [r, value] : {std::pair{kRegion1, 1}, std::pair{kRegion2, 2}}) {
                if (int32_t(x) >= r.x0 && int32_t(x) < r.x1 && int32_t(y) >= r.y0 &&
                    int32_t(y) < r.y1) {
                    id = uint8_t(value);
                }
            }
            uint8_t* p = &map.rgba[(size_t(y) * 800 + x) * 4];
            p[0] = p[1] = p[2] = id;
            p[3] = 255;
        }
    }
    std::string error;
    ASSERT_EQ(kit::WritePng(tmp_ / "work/map.png", map, &error), 1) << error;
    const std::string work = tmp_ / "work";
    ASSERT_EQ(Kit("msk " + work + "/PICKMAP.msk " + work + "/map.png"), 0) << KitOutput();
    ASSERT_EQ(Kit("tbl " + work +
                  "/PICK.tbl PICKMAP --var 1=10 --var 2=11 --cell 0,0=1 "
                  "--cell 0,1=2"),
              0)
        << KitOutput();
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", kPickScene}, {"PICK", kPickScript}},
                                     " " + work + "/PICK.tbl " + work + "/PICKMAP.msk"));

    // The player: points at the right door and clicks; right-clicks; leaves
    // the doors, picks the first one with an arrow key and presses Enter;
    // presses Space.
    const int32_t rightX = (kRegion2.x0 + kRegion2.x1) / 2;
    const int32_t rightY = (kRegion2.y0 + kRegion2.y1) / 2;
    demorun::Input in;
    in.Click(1000, rightX, rightY);
    in.Click(1600, rightX, rightY, "right");
    in.Line(2200, "move 400 500");
    in.Key(2400, "left");
    in.Key(2800, "return");
    in.Key(3400, "space");
    in.Line(8000, "end");
    ASSERT_EQ(Run(in.text), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;

    EXPECT_EQ(SysVar(1000), 1) << "the left click took the confirmed branch";
    EXPECT_EQ(SysVar(1001), 2) << "the region under the pointer";
    EXPECT_EQ(SysVar(1002), 2) << "the right click took the cancelled branch";
    EXPECT_EQ(SysVar(1003), 1) << "Enter took the confirmed branch";
    EXPECT_EQ(SysVar(1004), 1) << "the region the arrow key picked";
    EXPECT_EQ(SysVar(1005), 2) << "Space took the cancelled branch";
}

// `\n` in a .tsa string breaks the message's line: the two halves stand on
// two rows of the window, each where the reference rendering puts it, with
// no box after the first.
TEST_F(FirstSceneTest, NewlineInAStringShowsTwoLines) {
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", kTwoLineScene}}));
    ASSERT_EQ(Run("2000 dump lines.png\n2200 buttondown left\n2230 buttonup left\n"), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;

    textcheck::Shot shot;
    std::string error;
    ASSERT_EQ(kit::ReadPng(tmp_ / "lines.png", &shot.png, &error), 1) << error;
    constexpr int32_t kTextX = 12, kTextY = 60, kCellW = 11, kCellH = 22, kPitch = 26;
    constexpr int32_t kAreaRight = 540;
    const std::string lines[] = {kFirstLine, kSecondLine};
    for (int32_t row = 0; row < 2; row++) {
        SCOPED_TRACE("row " + std::to_string(row));
        kit::RefLine ref;
        ASSERT_EQ(kit::RenderRefLine(lines[row], kCellW, kCellH, &ref, &error), 1) << error;
        int32_t x = demorun::kWndX + kTextX;
        int32_t y = demorun::kWndY + kTextY + row * kPitch;
        textcheck::TextCheck c =
            textcheck::CompareText(shot, ref, x, y, x - 4, y - 2, demorun::kWndX + kAreaRight,
                                   y + kPitch - 2, x, demorun::kWndX + kAreaRight);
        textcheck::ExpectTextMatches(c, ref, "row " + std::to_string(row));
    }
    if (HasFailure()) {
        Dump("lines.png");
    }
}

} // namespace
