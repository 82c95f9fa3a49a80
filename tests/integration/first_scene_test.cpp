// A game maker's first scene, written from `tessivon-kit ops` alone (its
// header, the operands and the one-line description of each instruction),
// built with the kit's commands as README's "Playing your own game" says and
// played headless: a background, a sprite, a line of text, a choice, music
// and the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo_run.h"
#include "game_run.h"
#include "kit/scene_images.h"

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

class FirstSceneTest : public gamerun::GameRunTest {
  protected:
    // Runs a kit command as the game maker does; its exit status.
    int Kit(const std::string& args) {
        std::string command = std::string(TESSIVON_BUILD_DIR) + "/tools/tessivon-kit " + args +
                              " >>'" + (tmp_ / "kit.txt") + "' 2>&1";
        return WEXITSTATUS(std::system(command.c_str()));
    }
    std::string KitOutput() { return demorun::ReadText(tmp_ / "kit.txt"); }
};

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
    kit::Bytes wav;
    ASSERT_EQ(kit::ReadFileBytes(tmp_ / "sound.wav", &wav), 1);
    int32_t peak = 0;
    for (size_t i = 44; i + 2 <= wav.size(); i += 2) {
        int16_t v;
        std::memcpy(&v, wav.data() + i, 2);
        peak = std::max<int32_t>(peak, std::abs(int32_t(v)));
    }
    EXPECT_GT(peak, 4000);
}

} // namespace
