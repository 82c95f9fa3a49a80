// README's "Your own game, step by step", run as README writes it: its shell
// blocks are taken from README.md itself, so that the walkthrough cannot
// drift from what works; the commands of the parts after it ("Changing your
// game", "Giving your game to a player") run the same way, after it. The
// build step becomes a check that this build's engine and kit are there (a
// test never rebuilds the tree it runs from), the clone's build folder
// becomes this build's, and the home folder is the test's own; everything
// else (ImageMagick's stand-in pictures, the kit's commands, the store under
// ~/.config, the starts) runs as written, with every start headless and
// played by an input file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "demo_run.h"
#include "game_run.h"
#include "kit/ogg.h"
#include "kit/png.h"

namespace {

const std::string kReadme = std::string(TESSIVON_SOURCE_DIR) + "/README.md";
const std::string kWalkthrough = "## Your own game, step by step\n";
const std::string kChanging = "## Changing your game\n";
const std::string kGiving = "## Giving your game to a player\n";

// The shell blocks of README's section under `heading`, in order, or "" when
// the section is not there.
std::string SectionBlocks(const std::string& readme, const std::string& heading) {
    size_t from = readme.find(heading);
    if (from == std::string::npos) {
        return "";
    }
    size_t to = readme.find("\n## ", from + heading.size());
    std::string section = readme.substr(from, to == std::string::npos ? to : to - from);
    std::string blocks;
    const std::string open = "```sh\n", close = "\n```\n";
    for (size_t at = section.find(open); at != std::string::npos; at = section.find(open, at)) {
        size_t end = section.find(close, at + open.size());
        if (end == std::string::npos) {
            return "";
        }
        blocks += section.substr(at + open.size(), end - at - open.size()) + "\n";
        at = end + close.size();
    }
    return blocks;
}

// Replaces every match of pattern in *text by with; how many there were.
int ReplaceAll(std::string* text, const std::string& pattern, const std::string& with) {
    std::regex re(pattern, std::regex::multiline);
    auto count =
        std::distance(std::sregex_iterator(text->begin(), text->end(), re), std::sregex_iterator());
    *text = std::regex_replace(*text, re, with);
    return static_cast<int>(count);
}

// A pixel of a picture as RGB bytes (a PNG's alpha dropped).
std::vector<uint8_t> PngPixel(const kit::PngImage& png, uint32_t x, uint32_t y) {
    size_t k = (size_t(y) * png.width + x) * 4;
    return {png.rgba[k], png.rgba[k + 1], png.rgba[k + 2]};
}
std::vector<uint8_t> DumpPixel(const kit::RgbImage& image, int32_t x, int32_t y) {
    return demorun::Crop(image, {x, y, x + 1, y + 1});
}

class GuideRunTest : public gamerun::GameRunTest {
  protected:
    // The walkthrough as a shell script for this test: the build step
    // checked, the clone's build folder this build's; with `laterParts`, the
    // commands of the parts after it follow as they stand.
    std::string Script(bool laterParts) {
        std::string readme = demorun::ReadText(kReadme);
        std::string script = SectionBlocks(readme, kWalkthrough);
        EXPECT_FALSE(script.empty()) << "README.md has no shell blocks under " << kWalkthrough;
        EXPECT_EQ(ReplaceAll(&script, "^scripts/build( [^\n]*)?$",
                             "test -x \"$GUIDE_BUILD/tessivon\" && "
                             "test -x \"$GUIDE_BUILD/tools/tessivon-kit\""),
                  1)
            << "the walkthrough's build step is not one line `scripts/build ...`";
        EXPECT_EQ(ReplaceAll(&script, "\\$PWD/build/", "$GUIDE_BUILD/"), 2)
            << "the walkthrough names the engine and the kit as $PWD/build/...";
        for (const std::string& heading : {kChanging, kGiving}) {
            if (!laterParts) {
                break;
            }
            std::string blocks = SectionBlocks(readme, heading);
            EXPECT_FALSE(blocks.empty()) << "README.md has no shell blocks under " << heading;
            script += blocks;
        }
        return "set -euo pipefail\n" + script;
    }
    // Runs the walkthrough (and with `laterParts` the commands after it, then
    // the shell commands `more`) in tmp_/clone with tmp_/home as the home
    // folder and every start headless, played by `input`; its exit status
    // (the last command's, when every one before it succeeded).
    int RunWalkthrough(const std::string& input, bool laterParts = false,
                       const std::string& more = "") {
        std::filesystem::create_directories(tmp_ / "clone");
        std::filesystem::create_directories(tmp_ / "home");
        EXPECT_EQ(kit::WriteFileText(tmp_ / "guide.sh", Script(laterParts) + more), 1);
        EXPECT_EQ(kit::WriteFileText(tmp_ / "input.txt", input), 1);
        std::string command =
            "cd '" + (tmp_ / "clone") + "' && env -u XDG_CONFIG_HOME -u TESSIVON_REGISTRY HOME='" +
            (tmp_ / "home") + "' GUIDE_BUILD='" + TESSIVON_BUILD_DIR +
            "' TESSIVON_PLATFORM=headless TESSIVON_INPUT='" + (tmp_ / "input.txt") +
            "' TESSIVON_AUDIO='" + (tmp_ / "sound.wav") +
            "' TESSIVON_RUN_MS=60000 XDG_RUNTIME_DIR='" + tmp_.path() + "' bash '" +
            (tmp_ / "guide.sh") + "' >'" + (tmp_ / "out.txt") + "' 2>'" + (tmp_ / "err.txt") + "'";
        int status = std::system(command.c_str());
        err_ = demorun::ReadText(tmp_ / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    kit::PngImage Png(const std::string& path) {
        kit::PngImage png;
        std::string error;
        EXPECT_EQ(kit::ReadPng(path, &png, &error), 1) << error;
        return png;
    }
};

// The walkthrough's game, played as its last step tells. First by the
// mouse: the greeting over the day scene and the figure, the town picked.
// Then by keys: the save point keeps the game in its first row, the title's
// はじめから plays the story again, the river picked; the second save point
// opens with that row still lit, so Enter, Enter (the question lights はい)
// saves over it; the title's つづきから opens the load screen on the same
// row, Enter loads the river's save, and おわる ends the game by itself. No
// box, no file fault, and the music sounds. The game holds no voice.arc,
// effect.arc or txtcolor.def: a game may leave them out.
TEST_F(GuideRunTest, ReadmesStepsMakeAGameThatPlays) {
    demorun::Input in;
    // The engine runs in ~/mygame: the dumps go to the test's folder.
    auto dump = [&](uint32_t at, const std::string& name) {
        in.Line(at, "dump " + (tmp_ / (name + ".png")));
    };
    in.Line(1500,
            "move " + std::to_string(demorun::kFreeX) + " " + std::to_string(demorun::kFreeY));
    dump(1500, "greeting");
    in.Click(2000, demorun::kFreeX, demorun::kFreeY);
    in.Click(3500, demorun::kFreeX, demorun::kFreeY);
    dump(5000, "choice");
    in.Click(5200, demorun::kRowCentreX, demorun::RowCentreY(1)); // 夜の町へ
    dump(7500, "town");
    in.Key(8000, "return");  // the town's line: the save screen opens
    in.Key(9500, "down");    // the first row lights
    in.Key(10000, "return"); // and keeps the game
    in.Key(11500, "escape"); // the screen closes
    in.Key(13500, "return"); // the last line: to the title
    dump(15500, "title");
    in.Key(16000, "down"); // はじめから
    in.Key(16500, "return");
    in.Key(19000, "return"); // the greeting
    in.Key(20500, "return"); // the question
    in.Key(22500, "down");   // 昼の川へ
    in.Key(23000, "return");
    in.Key(25000, "return"); // the river's line: the save screen again
    in.Key(27000, "return"); // the lit row: the question
    in.Key(28000, "return"); // はい: saved over
    in.Key(29500, "escape");
    in.Key(31500, "return"); // the last line: to the title
    in.Key(33500, "down");   // はじめから
    in.Key(33800, "down");   // つづきから
    in.Key(34100, "return"); // the load screen, the row still lit
    in.Key(36000, "return"); // loads it
    dump(38000, "loaded");
    in.Key(38500, "return"); // the last line again: to the title
    in.Key(40500, "down");
    in.Key(40800, "down");
    in.Key(41100, "down");   // おわる
    in.Key(41500, "return"); // the end
    dump(50000, "too-late");
    ASSERT_EQ(RunWalkthrough(in.text), 0) << err_ << demorun::ReadText(tmp_ / "out.txt");
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    EXPECT_TRUE(gamerun::LinesStartingWith(err_, "tessivon:").empty()) << err_;

    const std::string mygame = tmp_ / "home/mygame";
    const std::string game = mygame + "/game";
    for (const char* optional : {"voice.arc", "effect.arc", "txtcolor.def"}) {
        EXPECT_FALSE(std::filesystem::exists(game + "/" + optional)) << optional;
    }
    kit::PngImage day = Png(mygame + "/day.png");
    kit::PngImage night = Png(mygame + "/night.png");
    kit::PngImage mina = Png(mygame + "/mina.png");
    ASSERT_EQ(day.width, 800u);
    ASSERT_EQ(night.width, 800u);
    ASSERT_EQ(mina.width, 200u);
    ASSERT_EQ(mina.height, 400u);

    // The day with the figure in front of it (at 300, 150, opaque in its
    // body), Mina's name on the plate.
    kit::RgbImage greeting = Dump("greeting.png");
    EXPECT_EQ(DumpPixel(greeting, 40, 40), PngPixel(day, 40, 40));
    EXPECT_EQ(DumpPixel(greeting, 400, 350), PngPixel(mina, 100, 200));
    EXPECT_EQ(DumpPixel(greeting, 310, 160), PngPixel(day, 310, 160)); // transparent corner
    EXPECT_TRUE(demorun::NamePlateShown(greeting));
    EXPECT_TRUE(demorun::ChoicePanelShown(Dump("choice.png"), demorun::ArtPalette()));
    // The town at night, the figure gone.
    kit::RgbImage town = Dump("town.png");
    EXPECT_EQ(DumpPixel(town, 40, 40), PngPixel(night, 40, 40));
    EXPECT_EQ(DumpPixel(town, 400, 350), PngPixel(night, 400, 350));
    EXPECT_TRUE(std::filesystem::exists(game + "/savedata/save01"));
    // The title's menu over the night, with no message under it.
    kit::RgbImage title = Dump("title.png");
    EXPECT_TRUE(demorun::ChoicePanelShown(title, demorun::ArtPalette()));
    EXPECT_FALSE(demorun::NamePlateShown(title));
    EXPECT_EQ(DumpPixel(title, 150, 500), PngPixel(night, 150, 500));
    // The river's save, which replaced the town's in the first row, loaded
    // back onto Mina's last line over the day.
    EXPECT_FALSE(std::filesystem::exists(game + "/savedata/save02"));
    kit::RgbImage loaded = Dump("loaded.png");
    EXPECT_TRUE(demorun::NamePlateShown(loaded));
    EXPECT_EQ(DumpPixel(loaded, 40, 40), PngPixel(day, 40, 40));
    // おわる ended the game before the run's end.
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "too-late.png"));
    // The music.
    EXPECT_GT(gamerun::WavPeak(tmp_ / "sound.wav"), 4000);
}

// README's later parts, run after the walkthrough as written. "Changing your
// game" draws a step of the pinwheel (the day still in the top-left corner,
// the night in the middle) and changes a setting of the store with
// --update. "Giving your game to a player" packs the game with the two
// programs and without its saves, and installs it elsewhere as a player
// would: the store names the player's folder, and the game starts there,
// where no loose script stands in, and greets from the shipped archives.
TEST_F(GuideRunTest, ReadmesLaterPartsRunOnTheWalkthroughsGame) {
    demorun::Input in;
    in.Line(1500, "dump " + (tmp_ / "greeting.png"));
    in.Line(3000, "end");
    ASSERT_EQ(RunWalkthrough(in.text, true), 0) << err_ << demorun::ReadText(tmp_ / "out.txt");
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    EXPECT_TRUE(gamerun::LinesStartingWith(err_, "tessivon:").empty()) << err_;

    const std::string home = tmp_ / "home";
    kit::PngImage day = Png(home + "/mygame/day.png");
    kit::PngImage night = Png(home + "/mygame/night.png");
    kit::PngImage step = Png(home + "/mygame/pinwheel.png");
    ASSERT_EQ(step.width, 800u);
    ASSERT_EQ(step.height, 600u);
    EXPECT_EQ(PngPixel(step, 10, 10), PngPixel(day, 10, 10));
    EXPECT_EQ(PngPixel(step, 400, 300), PngPixel(night, 400, 300));

    // The walkthrough's run kept its saves; the package left them out.
    EXPECT_TRUE(std::filesystem::exists(home + "/mygame/game/savedata/save00"));
    const std::string player = home + "/games/mygame";
    for (const char* shipped : {"tessivon", "tessivon-kit", "game/RIO.ARC", "game/CHIP.ARC",
                                "game/bgm.arc", "game/se.arc"}) {
        EXPECT_TRUE(std::filesystem::exists(player + "/" + shipped)) << shipped;
    }
    const std::string listing = tmp_ / "listing.txt";
    ASSERT_EQ(std::system(("tar -tzf '" + home + "/mygame.tar.gz' >'" + listing + "'").c_str()), 0);
    EXPECT_EQ(demorun::ReadText(listing).find("savedata"), std::string::npos)
        << demorun::ReadText(listing);
    // The store is the player's, pointing at the unpacked game.
    std::string store = demorun::ReadText(home + "/.config/Vorn/tessivon.reg");
    EXPECT_NE(store.find("\"InstallDir\"=\"" + player + "/game\""), std::string::npos) << store;
    // The player's start: Mina over the day.
    kit::RgbImage greeting = Dump("greeting.png");
    EXPECT_TRUE(demorun::NamePlateShown(greeting));
    EXPECT_EQ(DumpPixel(greeting, 40, 40), PngPixel(day, 40, 40));
    EXPECT_TRUE(std::filesystem::exists(player + "/game/savedata/save00"));
}

// README's words for a faulty script are what the programs print, on the
// walkthrough's own START.tsa. Its choice counted 3 over two items: step 5's
// refusal, naming the line, and no script written. Its last line written as
// a bare `.byte 0x07` (OP_GOTO_SCRIPT's opcode without its name): asm
// writes it, and its --list gives the offset that the engine's line, after
// the story played to that line, names with the damaged script's box; the
// game ends with exit status 1.
TEST_F(GuideRunTest, ReadmesWordsForAFaultyScriptAreThePrograms) {
    const std::string countRefused = "line 9: OP_CHOICE 3 has 2 .item lines after it: ";
    const std::string listed = "0x012a  START.tsa:24  .byte 0x07";
    const std::string damagedLine = "tessivon: the script START.qsc is damaged at 0x012a "
                                    "(OP_GOTO_SCRIPT): it has a string that runs past the end "
                                    "of the script";
    const std::string damagedBox = "「[START]スクリプトが壊れています」";
    const std::string readme = demorun::ReadText(kReadme);
    for (const std::string& words : {countRefused, listed, damagedLine, damagedBox}) {
        EXPECT_NE(readme.find(words), std::string::npos) << "README.md does not say " << words;
    }
    // After the walkthrough's start, in ~/mygame: the miscounted choice,
    // then the bare last line, played with the same input.
    const std::string more = R"(
mkdir -p count damaged
sed 's/OP_CHOICE 2$/OP_CHOICE 3/' START.tsa >count/START.tsa
(cd count && "$kit" asm START.tsa START.qsc 2>asm.txt || echo "asm $?" >status.txt)
sed 's/^    OP_GOTO_SCRIPT "title"$/    .byte 0x07/' START.tsa >damaged/START.tsa
cd damaged && "$kit" asm START.tsa START.qsc --list >list.txt
"$engine" || echo "engine $?" >status.txt
)";
    // The greeting and the question by Enter, the river picked by keys, its
    // line, the save screen closed, the last line.
    std::string input = gamerun::Key(2000, "return") + gamerun::Key(3500, "return") +
                        gamerun::Key(5000, "down") + gamerun::Key(5300, "return") +
                        gamerun::Key(8000, "return") + gamerun::Key(10000, "escape") +
                        gamerun::Key(12000, "return") + "15000 end\n";
    ASSERT_EQ(RunWalkthrough(input, false, more), 0) << err_ << demorun::ReadText(tmp_ / "out.txt");
    const std::string mygame = tmp_ / "home/mygame";

    EXPECT_EQ(demorun::ReadText(mygame + "/count/status.txt"), "asm 1\n");
    EXPECT_NE(demorun::ReadText(mygame + "/count/asm.txt")
                  .find("tessivon-kit: START.tsa: " + countRefused),
              std::string::npos)
        << demorun::ReadText(mygame + "/count/asm.txt");
    EXPECT_FALSE(std::filesystem::exists(mygame + "/count/START.qsc"));

    EXPECT_NE(demorun::ReadText(mygame + "/damaged/list.txt").find(listed + "\n"),
              std::string::npos)
        << demorun::ReadText(mygame + "/damaged/list.txt");
    EXPECT_EQ(demorun::ReadText(mygame + "/damaged/status.txt"), "engine 1\n") << err_;
    EXPECT_EQ(gamerun::LinesStartingWith(err_, "tessivon:"), std::vector<std::string>{damagedLine})
        << err_;
    EXPECT_EQ(gamerun::LinesStartingWith(err_, "messagebox:"),
              std::vector<std::string>{
                  "messagebox: スクリプト実行エラー: [START]スクリプトが壊れています"})
        << err_;
}

// A game of RIO.ARC and CHIP.ARC alone plays: without voice.arc, effect.arc,
// bgm.arc and txtcolor.def, a script that asks for none of them runs to its
// end with no box and exit status 0. se.arc holds the two sounds the engine
// plays by name; without them the game plays on silent, and the first quick
// save and the first popup menu tell what is missing in one line (a fault is
// told once a run, so the second of each is not, nor a second fault of an
// archive that is missing).
TEST_F(GuideRunTest, AGameWithoutTheOptionalFilesPlays) {
    struct Case {
        const char* what;
        bool seArc;
        std::vector<std::string> seEntries;
        std::vector<std::string> lines; // after "tessivon: "
    };
    const std::string game = tmp_ / "game";
    const Case cases[] = {
        {"se.arc with qsave.ogg and popup.ogg", true, {"qsave", "popup"}, {}},
        {"no se.arc", false, {}, {"cannot play qsave.ogg: " + game + "/se.arc is missing"}},
        {"an se.arc without them",
         true,
         {"chime"},
         {"cannot play qsave.ogg: " + game + "/se.arc has no entry qsave.ogg",
          "cannot play popup.ogg: " + game + "/se.arc has no entry popup.ogg"}},
    };
    // The player quick-saves twice at the first message and opens and closes
    // the popup menu twice, then reads on to the end.
    std::string input =
        gamerun::Key(1500, "f1") + gamerun::Key(2000, "f1") + gamerun::Key(2500, "space") +
        gamerun::Key(3000, "escape") + gamerun::Key(3500, "space") + gamerun::Key(4000, "escape") +
        gamerun::Key(4500, "return") + gamerun::Key(5500, "return") + "15000 dump too-late.png\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(game);
        // The store README's walkthrough writes: an installer's, with a
        // right click (and Space) for the popup menu.
        kit::RegSection store;
        kit::SetInstallerDefaults(store);
        ASSERT_EQ(kit::SetSettingNumbers(store, "RButtonMode", {1}), 1);
        ASSERT_NO_FATAL_FAILURE(WriteStore(store));
        ASSERT_NO_FATAL_FAILURE(WriteGame({{"START", R"(
    OP_TEXT 1, 0, "はじめまして。"
    OP_TEXT 2, 0, "おしまい。"
    OP_END_GAME
)"}}));
        ASSERT_NO_FATAL_FAILURE(WriteChip());
        if (c.seArc) {
            kit::ArcTypeSource ogg{"ogg", {}};
            for (const std::string& name : c.seEntries) {
                kit::Bytes bytes;
                std::string error;
                ASSERT_EQ(kit::BuildOggFromParts({"tone:660:100"}, 1, 44100, 0.4f, &bytes, &error),
                          1)
                    << error;
                ogg.entries.push_back({name, bytes});
            }
            ASSERT_EQ(kit::WriteFileBytes(game + "/se.arc", kit::BuildArc({ogg})), 1);
        }
        std::filesystem::remove(tmp_ / "too-late.png");
        ASSERT_EQ(Run(input), 0) << err_;
        EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
        std::vector<std::string> expected;
        for (const std::string& line : c.lines) {
            expected.push_back("tessivon: " + line);
        }
        EXPECT_EQ(gamerun::LinesStartingWith(err_, "tessivon:"), expected) << err_;
        EXPECT_FALSE(std::filesystem::exists(tmp_ / "too-late.png")) << "the game did not end";
        EXPECT_TRUE(std::filesystem::exists(game + "/savedata/save99")) << "no quick save";
    }
}

} // namespace
