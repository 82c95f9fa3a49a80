// Whole-program headless runs of the bundled demo game (demo/scripts): a
// fixture that gives each run its own copy of the game and its own settings
// store, input files built from named steps, and the times of the demo that
// the tests rely on.
//
// The demo opens on its own (scene, transitions, the timer's second) and runs
// at the same virtual times in every run; from its first message on it waits
// for the player. The times below follow from demo/scripts/START.tsa: a
// change of its opening moves them.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/blend_ref.h"
#include "kit/demo_art.h"
#include "kit/png.h"
#include "kit/reg.h"
#include "test_util.h"

namespace demorun {

constexpr uint32_t kFrameMs = 15;

// The opening, in virtual ms after start. The script runs from the first
// frame (time 0) and every frame takes 15 ms: the moves (1500 ms), the
// creature's fade (300 ms), a 1500 ms wait, two zooms of 600 ms and the
// creature's leaving (300 ms) put the still scene at kStillFrom; after its
// 1200 ms the night cross-fade starts, and after it and a 600 ms wait the
// rule transition.
constexpr uint32_t kStillFrom = 4920;
constexpr uint32_t kNightStart = 6120;
constexpr uint32_t kNightMs = 1020;
constexpr uint32_t kRuleStart = 7770;
constexpr uint32_t kRuleMs = 1022;

// The first message (named, with a voice) is on screen from about 10.2 s
// and wholly revealed (one character every 90 ms) by kFirstMessageDone; it
// then waits for the player.
constexpr uint32_t kFirstMessageRevealing = 10600;
constexpr uint32_t kFirstMessageDone = 11400;

// Where the tests put the message window (MsgPos), and a point to click that
// lies on no button, no choice row and no part of the message window.
constexpr int32_t kWndX = 92;
constexpr int32_t kWndY = 410;
constexpr int32_t kFreeX = 400;
constexpr int32_t kFreeY = 100;

// The choice panel's row r (enabled rows from 0): its left edge and top, and
// its centre, where the engine centres its text (the middle of the bar the
// row pictures show).
constexpr int32_t kRowX = 212;
inline int32_t RowTopY(int32_t r) {
    return 160 + 53 * r;
}
constexpr int32_t kRowCentreX = kRowX + 176;
inline int32_t RowCentreY(int32_t r) {
    return RowTopY(r) + 20;
}

// The title menu's rows (demo/scripts/title.tsa): a new game, the load
// screen, the settings screen and the end.
constexpr int32_t kTitleStartRow = 0;
constexpr int32_t kTitleLoadRow = 1;
constexpr int32_t kTitleSettingsRow = 2;
constexpr int32_t kTitleQuitRow = 3;

// What a step of the story waits for, and so how the player answers it.
enum class Waits {
    Message,    // a click, or Enter with keys
    Choice,     // a click on the row of the way picked
    SaveScreen, // the save point's screen: closed by a right click, or Escape with keys
    TitleMenu,  // the title's menu: a click on its last row ends the game
    Region,     // the FX chapter's doors: a click on the door picked, or the keys
};

// One step of the story: at a virtual time, the player answers what waits.
struct StoryStep {
    uint32_t at;
    Waits kind;
    const char* what; // what is on screen then
};

// The story from the first message to the end of the game, with the time
// each step is answered: every message is wholly revealed by then (messages
// are short, one character every 90 ms), and the choice's cursor glide and
// fade-in are over.
inline constexpr StoryStep kStory[] = {
    {12000, Waits::Message, "message 1 (Mina, welcome)"},
    {14500, Waits::Message, "message 2 (blossoms in spring)"},
    {16000, Waits::Message, "message 3 (Mina asks where to go)"},
    {17200, Waits::Choice, "the choice"},
    {19500, Waits::Message, "the branch's first message"},
    {21500, Waits::Message, "the branch's second message"},
    {35000, Waits::Message, "the ending's message (after TRANS's transitions)"},
    // The PICS chapter (screen pictures and effects) runs first on its own
    // for 8.65 s: nothing in it waits for the player.
    // The FX chapter (demo/scripts/FX.tsa) after it: the sparkle, rain and
    // snow run on their own until about 48.2 s; then the doors wait for a
    // pick, and the line behind the door for a click.
    {49150, Waits::Region, "the FX chapter's doors (a door picked)"},
    {51150, Waits::Message, "the FX chapter's line behind the door"},
    // FULL's chapter in full-text mode.
    {54150, Waits::Message, "FULL's first page: Mina's message"},
    {56350, Waits::Message, "FULL's first page: the second message below it"},
    {58950, Waits::Message, "FULL's second page: Mina's message"},
    // The MOVIE chapter's two movies then play (from kMovieFrom); the script
    // waits for their end, not for the player: the later steps come 3 s
    // later for them.
    {63650, Waits::SaveScreen, "the save point's screen"},
    {67250, Waits::Message, "the last message of the story (Mina's thanks)"},
    {68150, Waits::TitleMenu, "the title's menu"},
    {69650, Waits::Message, "the title's last line"},
};
constexpr size_t kChoiceStep = 3;
constexpr size_t kRegionStep = 7;
constexpr size_t kSavePointStep = 12;
constexpr size_t kTitleMenuStep = 14;
// A dump of the branch's scene: its first message is on screen and whole.
constexpr uint32_t kBranchDumpAt = 19200;
// Well after the game has ended by itself when every step was answered.
constexpr uint32_t kStoryRunMs = 81650;

// The FX chapter: the room with its doors is on screen from kFxFrom; the
// sparkle turns until kFxRainFrom, the rain falls until kFxSnowFrom, the
// snow until kFxDoorsFrom, when the doors can be picked. A door's centre
// (door 1 left, 2 right).
constexpr uint32_t kFxFrom = 44650;
constexpr uint32_t kFxRainFrom = 45850;
constexpr uint32_t kFxSnowFrom = 47050;
constexpr uint32_t kFxDoorsFrom = 48250;
inline int32_t DoorCentreX(int door) {
    return door == 1 ? 220 : 580;
}
constexpr int32_t kDoorCentreY = 320;

// The MOVIE chapter, after FULL: the frame in which its first clip shows its
// first picture (the clip's clock at 0).
constexpr uint32_t kMovieFrom = 58965;

// An input file under construction: lines "<ms> <event> ...".
struct Input {
    std::string text;
    void Line(uint32_t at, const std::string& event) {
        text += std::to_string(at) + " " + event + "\n";
    }
    void Key(uint32_t at, const std::string& key) {
        Line(at, "keydown " + key);
        Line(at + 30, "keyup " + key);
    }
    // A click at (x, y). The pointer moves there twice: the first move hands
    // the interface to the mouse, which lets a cursor glide that waited in
    // keys mode (the choice's) end and put the pointer at its target; the
    // second brings the pointer back.
    void Click(uint32_t at, int32_t x, int32_t y, const std::string& button = "left") {
        std::string to = "move " + std::to_string(x) + " " + std::to_string(y);
        Line(at - 120, to);
        Line(at - 60, to);
        Line(at, "buttondown " + button);
        Line(at + 30, "buttonup " + button);
    }
    void Dump(uint32_t at, const std::string& name) { Line(at, "dump " + name + ".png"); }
    // The FX chapter's door (1 left, 2 right) picked at `at`: a click on it,
    // or with keys a direction (the first door is selected), another to the
    // right for the second, and Enter.
    void Door(uint32_t at, int door, bool keys) {
        if (!keys) {
            Click(at, DoorCentreX(door), kDoorCentreY);
            return;
        }
        Key(at - 300, "down");
        if (door == 2) {
            Key(at - 150, "right");
        }
        Key(at, "return");
    }
    // Alt+Enter as a player types it.
    void AltEnter(uint32_t at) {
        Line(at, "keydown alt");
        Line(at + 30, "keydown return");
        Line(at + 60, "keyup return");
        Line(at + 90, "keyup alt");
    }
    // Every step of the story from step `from` on: messages answered by a
    // click (or Enter with keys), the choice by a click on the row of item
    // `item` (1 or 2), the FX chapter's door `item`, the save point's screen
    // closed without saving, the
    // title's menu answered by its last row (the end).
    // With a shift every step comes that much later; the steps from `until`
    // on are left out.
    void Story(int item, bool keys, size_t from = 0, uint32_t shift = 0,
               size_t until = std::size(kStory)) {
        for (size_t i = from; i < until && i < std::size(kStory); i++) {
            uint32_t at = kStory[i].at + shift;
            switch (kStory[i].kind) {
            case Waits::Message:
                if (keys) {
                    Key(at, "return");
                } else {
                    Click(at, kFreeX, kFreeY);
                }
                break;
            case Waits::Choice:
                Click(at, kRowCentreX, RowCentreY(item - 1));
                break;
            case Waits::SaveScreen:
                if (keys) {
                    Key(at, "escape");
                } else {
                    Click(at, kFreeX, kFreeY, "right");
                }
                break;
            case Waits::TitleMenu:
                Click(at, kRowCentreX, RowCentreY(kTitleQuitRow));
                break;
            case Waits::Region:
                Door(at, item, keys);
                break;
            }
        }
    }
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A pixel rectangle [x0, x1) x [y0, y1) of the screen.
struct Rect {
    int32_t x0, y0, x1, y1;
};

// The first line of the message text, left of where the creature stands
// behind the window (its animation shows faintly through the window).
constexpr Rect kTextLine0 = {kWndX + 8, kWndY + 56, 358, kWndY + 86};

// Runs of the demo, each in run<n>/ with its own copy of the game (so that
// read flags and saves of one run never reach another) and its own store.
class DemoRun : public testing::Test {
  protected:
    // Runs the demo with the input file; returns the exit code, standard
    // error in err_. The run ends at runMs of virtual time unless the game
    // ends before.
    int Run(int n, const Input& input, uint32_t runMs = kStoryRunMs, int depth = 32) {
        std::string dir = RunDir(n);
        std::filesystem::create_directories(dir + "/game");
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(TESSIVON_BUILD_DIR) + "/demo/game")) {
            if (entry.is_regular_file()) { // not a save folder of a run in place
                std::filesystem::copy_file(entry.path(),
                                           dir + "/game/" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
        if (!std::filesystem::exists(dir + "/store.reg")) {
            kit::RegSection section;
            kit::SetInstallValues(section, 2, dir + "/game", dir + "/game");
            EXPECT_EQ(kit::SetSettingNumbers(section, "MsgPos", {kWndX, kWndY}), 1);
            EXPECT_EQ(kit::WriteRegFile(dir + "/store.reg", section), 1);
        }
        EXPECT_EQ(kit::WriteFileText(dir + "/input.txt", input.text), 1);
        std::string cmd =
            "cd '" + dir +
            "' && env TESSIVON_PLATFORM=headless TESSIVON_DEPTH=" + std::to_string(depth) +
            " TESSIVON_INPUT=input.txt TESSIVON_AUDIO=sound.wav TESSIVON_RUN_MS=" +
            std::to_string(runMs) + " TESSIVON_REGISTRY='" + dir + "/store.reg' XDG_RUNTIME_DIR='" +
            dir + "' XDG_CONFIG_HOME='" + dir + "/config' '" TESSIVON_BIN "' 2>err.txt >/dev/null";
        int status = std::system(cmd.c_str());
        err_ = ReadText(dir + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string RunDir(int n) { return tmp_ / ("run" + std::to_string(n)); }
    std::string DumpPath(int n, const std::string& name) { return RunDir(n) + "/" + name + ".png"; }
    kit::RgbImage Dump(int n, const std::string& name) {
        kit::PngImage png;
        std::string error;
        EXPECT_EQ(kit::ReadPng(DumpPath(n, name), &png, &error), 1) << error;
        return kit::RgbFromPng(png);
    }
    // A global variable (1000 and up) from the system file the run left.
    int32_t SysVar(int n, int index) {
        kit::Bytes file;
        if (kit::ReadFileBytes(RunDir(n) + "/game/savedata/save00", &file) != 1) {
            ADD_FAILURE() << "no system file in run " << n;
            return -9999;
        }
        EXPECT_EQ(file.size(), 516000u);
        size_t at = 2 * static_cast<size_t>(index - 1000);
        return file.size() > at + 1 ? static_cast<int16_t>(kit::GetU16(file, at)) : -9999;
    }
    testutil::TempDir tmp_;
    std::string err_;
};

// The pixels of a rectangle of a dump, row by row.
inline std::vector<uint8_t> Crop(const kit::RgbImage& image, const Rect& r) {
    std::vector<uint8_t> out;
    for (int32_t y = r.y0; y < r.y1; y++) {
        for (int32_t x = r.x0; x < r.x1; x++) {
            size_t k = (size_t(y) * image.width + size_t(x)) * 3;
            if (k + 3 <= image.rgb.size()) {
                out.insert(out.end(), image.rgb.begin() + long(k), image.rgb.begin() + long(k + 3));
            }
        }
    }
    return out;
}

// The name plate is up: the kit's opaque plate (200 x 40 at the window's
// corner) shows its own colour.
inline bool NamePlateShown(const kit::RgbImage& image) {
    std::vector<uint8_t> p = Crop(image, {kWndX + 180, kWndY + 20, kWndX + 181, kWndY + 21});
    return p == std::vector<uint8_t>{0x58, 0x38, 0x18};
}

// The palette of a game's interface pictures as `tessivon-kit chip` draws
// them: the description at path read over the kit's own, or the kit's alone
// for "".
inline kit::DemoPalette ArtPalette(const std::string& path = "") {
    std::string text, error;
    if (!path.empty()) {
        text = ReadText(path);
        EXPECT_FALSE(text.empty()) << path;
    }
    kit::DemoArtSpec spec;
    EXPECT_EQ(kit::ParseArtOverKit(text, &spec, &error), 1) << error;
    return kit::DemoPaletteOf(spec);
}
// The demo's (demo/art/interface.txt).
inline kit::DemoPalette DemoArtPalette() {
    return ArtPalette(std::string(TESSIVON_SOURCE_DIR) + "/demo/art/interface.txt");
}

// The choice panel is up: its second row (never under the pointer the
// choice's cursor glide leaves on the first) shows an unlit row's fill, the
// button colour of the palette the rows were drawn in.
inline bool ChoicePanelShown(const kit::RgbImage& image,
                             const kit::DemoPalette& palette = DemoArtPalette()) {
    std::vector<uint8_t> p = Crop(image, {215, RowCentreY(1) - 17, 216, RowCentreY(1) - 16});
    uint32_t fill = palette.button;
    return p == std::vector<uint8_t>{uint8_t(fill >> 16), uint8_t(fill >> 8), uint8_t(fill)};
}

} // namespace demorun
