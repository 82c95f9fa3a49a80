// Whole headless runs of the display-mode switch (Alt+Enter): the picture
// under an open screen or dialog survives the switch, the window position the
// start-up corrected is the one stored, and the pointer that comes back onto
// the game screen gives the mouse back to the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>

#include "game_run.h"
#include "kit/blend_ref.h"
#include "kit/dialog_images.h"
#include "kit/reg.h"
#include "kit/saveload_images.h"
#include "kit/scene_images.h"
#include "kit/screen_images.h"
#include "kit/ui_images.h"

namespace {

using gamerun::Key;

// A scene and a message that waits for the player.
constexpr const char* kSceneWithMsg = "OP_BG 0, 0, 0, 0, \"BG01\"\n"
                                      "OP_TRANS 0, 0\n"
                                      "OP_TEXT 1, 0, \"切り替え\"\n"
                                      "idle: OP_NEXT_FRAME\n"
                                      "OP_JUMP idle\n";
// The same with the background zoomed (its zoomed picture is a work surface
// that the switch empties).
constexpr const char* kZoomedSceneWithMsg = "OP_BG 0, 0, 0, 0, \"BG01\"\n"
                                            "OP_BG_ZOOM 150, 300, 200\n"
                                            "OP_TRANS 0, 0\n"
                                            "OP_TEXT 1, 0, \"切り替え\"\n"
                                            "idle: OP_NEXT_FRAME\n"
                                            "OP_JUMP idle\n";

// Alt+Enter as a player types it.
std::string AltEnter(uint32_t at) {
    std::ostringstream s;
    s << at << " keydown alt\n"
      << at + 30 << " keydown return\n"
      << at + 60 << " keyup return\n"
      << at + 90 << " keyup alt\n";
    return s.str();
}

class DisplaySwitchRunTest : public gamerun::GameRunTest {
  protected:
    // The settings of every run here, with `extra` added.
    void WriteSettings(const std::function<void(kit::RegSection&)>& extra = {}) {
        kit::RegSection section;
        // SPACE opens the popup menu; text shows at once.
        ASSERT_EQ(kit::SetSettingNumbers(section, "RButtonMode", {1}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "MsgSpeed", {0}), 1);
        if (extra) {
            extra(section);
        }
        WriteStore(section);
    }
    // CHIP.ARC with the scene's pictures and every screen's sheet.
    void WriteSceneChip() {
        std::vector<kit::ChipEntry> chip = kit::SceneChipEntries();
        for (kit::ChipEntry& e : kit::SaveLoadChipEntries()) {
            chip.push_back(e);
        }
        for (kit::ChipEntry& e : kit::ScreenChipEntries()) {
            chip.push_back(e);
        }
        WriteChip(chip);
    }
    // The store's value `name` as its raw bytes (empty when missing).
    kit::Bytes StoreValue(const std::string& name) {
        kit::Bytes bytes;
        EXPECT_EQ(kit::ReadFileBytes(tmp_ / "store.reg", &bytes), 1);
        std::vector<kit::RegSection> sections;
        std::string error;
        EXPECT_EQ(kit::ParseRegText(std::string(bytes.begin(), bytes.end()), &sections, &error), 1)
            << error;
        const kit::RegSection* s = kit::FindRegSection(sections, kit::kRegSection);
        const kit::RegValue* v = s ? kit::FindRegValue(*s, name) : nullptr;
        return v ? v->bytes : kit::Bytes{};
    }
};

// A rectangle of the game screen {x, y, w, h}.
struct Area {
    int32_t x, y, w, h;
};

// The image with the rectangles blacked out.
kit::RgbImage Without(kit::RgbImage img, const std::vector<Area>& areas) {
    for (const Area& a : areas) {
        for (int32_t y = a.y; y < a.y + a.h; ++y) {
            memset(&img.rgb[(size_t(y) * img.width + size_t(a.x)) * 3], 0, size_t(a.w) * 3);
        }
    }
    return img;
}

// The message window's buttons (the window at its default place, the top
// left corner). The dimmed background that a restore builds again is drawn
// while the menu or dialog is open, which shows these buttons disabled; the
// first one was drawn just before it opened.
Area MsgWndButtons() {
    return {int32_t(kit::kMsgBtnX0), int32_t(kit::kMsgBtnY),
            int32_t(kit::kMsgBtnStep * 6 + kit::kMsgBtnW), int32_t(kit::kMsgBtnH)};
}

// The settings screen's display-mode choice (items 21 and 22): it shows the
// mode the switch put the game in.
Area DisplayModeChoice() {
    std::vector<kit::QipImageSource> images = kit::CfgSheetImages();
    Area area{0, 0, 0, 0};
    int32_t right = 0, bottom = 0;
    for (const kit::CfgItemPlace& p : kit::CfgItemPlaces()) {
        if (p.item != 21 && p.item != 22) {
            continue;
        }
        int32_t l = int32_t(images[p.image].x + p.l), t = int32_t(images[p.image].y + p.t);
        int32_t r = int32_t(images[p.image].x + p.r), b = int32_t(images[p.image].y + p.b);
        if (area.w == 0 || l < area.x) {
            area.x = l;
        }
        if (area.h == 0 || t < area.y) {
            area.y = t;
        }
        right = std::max(right, r);
        bottom = std::max(bottom, b);
        area.w = right - area.x;
        area.h = bottom - area.y;
    }
    return area;
}

// Each screen and dialog opened over the scene, then Alt+Enter twice: the
// picture after each switch is the picture before it (the system pointer
// stands for the game cursor, so the dumps hold no cursor), but for what
// follows the new mode or state.
TEST_F(DisplaySwitchRunTest, TheSwitchKeepsThePictureOfEveryOpenScreen) {
    WriteSettings(
        [](kit::RegSection& s) { ASSERT_EQ(kit::SetSettingNumbers(s, "SystemDraw", {1}), 1); });
    WriteSceneChip();
    // The menu's items from the top: save, load, settings, title, quit.
    auto menuItem = [](int item) {
        std::string in = Key(1000, "space");
        for (int i = 0; i < item; ++i) {
            in += Key(1300 + 150 * uint32_t(i), "down");
        }
        return in + Key(2200, "return");
    };
    const std::vector<Area> none;
    const std::vector<Area> buttons = {MsgWndButtons()};
    const std::vector<Area> mode = {DisplayModeChoice()};
    struct Case {
        const char* name;
        std::string open;           // the input that opens it, settled by 3000
        std::vector<Area> fullSkip; // left out of the comparison in full screen
        std::vector<Area> backSkip; // and back in the window
        bool fullDiffers;           // what is left out differs in full screen
        const char* game = kSceneWithMsg;
    } cases[] = {
        {"popup menu", Key(1000, "space"), buttons, buttons, false},
        {"quit question", "1000 close\n", buttons, buttons, false},
        {"title question from the menu", menuItem(4), buttons, buttons, false},
        {"save screen", menuItem(1), none, none, false},
        {"load screen", menuItem(2), none, none, false},
        {"settings screen", menuItem(3), mode, none, true},
        {"backlog screen", Key(1000, "left"), none, none, false},
        // A save into row 1, then row 1 again: the overwrite question over
        // the save screen.
        {"overwrite question",
         Key(400, "space") + Key(600, "down") + Key(800, "return") + Key(1400, "down") +
             Key(1600, "return") + Key(2400, "return"),
         none, none, false},
        // The window's close request over a page asks over the page.
        {"quit question over the settings screen", menuItem(3) + "2600 close\n", mode, none, true},
        {"quit question over the backlog screen", Key(1000, "left") + "2000 close\n", none, none,
         false},
        {"settings screen over a zoomed scene", menuItem(3), mode, none, true, kZoomedSceneWithMsg},
        {"save screen over a zoomed scene", menuItem(1), none, none, false, kZoomedSceneWithMsg},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tmp_ / "game/savedata");
        WriteGame({{"START", c.game}});
        std::string k = std::to_string(n++);
        ASSERT_EQ(Run(c.open + "3000 dump before" + k + ".png\n" + AltEnter(3100) +
                      "3500 dump full" + k + ".png\n" + AltEnter(3600) + "4000 dump window" + k +
                      ".png\n4200 end\n"),
                  0)
            << err_;
        kit::RgbImage before = Dump("before" + k + ".png");
        // The scene is under every screen: a black picture proves nothing.
        kit::RgbImage black = before;
        black.rgb.assign(black.rgb.size(), 0);
        ASSERT_NE(kit::DiffRgb(before, black), "");
        kit::RgbImage full = Dump("full" + k + ".png");
        EXPECT_EQ(kit::DiffRgb(Without(full, c.fullSkip), Without(before, c.fullSkip)), "")
            << "full screen";
        if (c.fullDiffers) {
            EXPECT_NE(kit::DiffRgb(full, before), "") << "the new mode is not shown";
        }
        EXPECT_EQ(kit::DiffRgb(Without(Dump("window" + k + ".png"), c.backSkip),
                               Without(before, c.backSkip)),
                  "")
            << "back in the window";
    }
}

// The stored window position after a run with two Alt+Enters: a position
// off the 1920 x 1080 desktop that the start-up replaced with (0, 0) is
// replaced in the store too, so the switches put the window there and the
// bad value is not written back. The test is made on a window the start-up
// creates only: a game that starts full screen keeps what is stored.
TEST_F(DisplaySwitchRunTest, TheStartUpsCorrectionOfAnOffScreenPositionIsStored) {
    WriteChip();
    WriteGame({{"START", "idle: OP_NEXT_FRAME\nOP_JUMP idle\n"}});
    struct Case {
        int32_t fullScreen, x, y; // as stored before the run
        int32_t wantX, wantY;     // as stored after it
    } cases[] = {
        {0, 5000, 100, 0, 0},  {0, 100, 5000, 0, 0},
        {0, 1921, 1081, 0, 0}, {0, 1920, 1080, 1920, 1080}, // on the edge: kept
        {0, -50, 10, -50, 10},                              // negative: used as it is
        {0, 40, 30, 40, 30},   {1, 5000, 100, 5000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fullScreen) + " " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        WriteSettings([&](kit::RegSection& s) {
            ASSERT_EQ(kit::SetSettingNumbers(s, "DisplayMode", {c.fullScreen}), 1);
            ASSERT_EQ(kit::SetSettingNumbers(s, "WndPos", {c.x, c.y}), 1);
        });
        ASSERT_EQ(Run(AltEnter(500) + AltEnter(1000) + "1500 end\n"), 0) << err_;
        // The switches happened: the mode is stored as it was at the start.
        kit::Bytes mode = StoreValue("DisplayMode");
        ASSERT_EQ(mode.size(), 4u);
        EXPECT_EQ(int32_t(kit::GetU32(mode, 0)), c.fullScreen);
        kit::Bytes pos = StoreValue("WndPos");
        ASSERT_EQ(pos.size(), 8u);
        EXPECT_EQ(int32_t(kit::GetU32(pos, 0)), c.wantX);
        EXPECT_EQ(int32_t(kit::GetU32(pos, 4)), c.wantY);
    }
}

// The pointer leaves the window's game screen, which hands the cursor to the
// system (the game draws none), and comes back: its move over the game
// screen gives the cursor back to the game, which draws it where the pointer
// is. A move to another place outside leaves it with the system.
TEST_F(DisplaySwitchRunTest, ThePointerBackOnTheGameScreenGivesTheCursorBack) {
    WriteSettings();
    WriteSceneChip();
    WriteGame({{"START", "OP_BG 0, 0, 0, 0, \"BG01\"\n"
                         "OP_TRANS 0, 0\n"
                         "idle: OP_NEXT_FRAME\n"
                         "OP_JUMP idle\n"}});
    kit::RgbImage scene = kit::CropQip24(kit::SceneBgImage(1), 0, 0, 800, 600);
    struct Case {
        const char* name;
        const char* back; // the move after the pointer left, at 1600
        bool drawn;       // the game draws its cursor again
    } cases[] = {
        {"back where it left", "move 300 300", true},
        {"back at the far corner", "move 799 599", true},
        {"another place to the left", "move -1 300", false},
        {"another place below", "move 300 600", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run(std::string("500 move 300 300\n1000 dump in.png\n") +
                      "1100 move 1000 300\n1500 dump out.png\n1600 " + c.back +
                      "\n2000 dump back.png\n2200 end\n"),
                  0)
            << err_;
        kit::RgbImage in = Dump("in.png");
        // The game's cursor over the scene, then none once the pointer left.
        ASSERT_NE(kit::DiffRgb(in, scene), "");
        ASSERT_EQ(kit::DiffRgb(Dump("out.png"), scene), "");
        kit::RgbImage back = Dump("back.png");
        if (!c.drawn) {
            EXPECT_EQ(kit::DiffRgb(back, scene), "");
        } else if (std::string(c.back) == "move 300 300") {
            EXPECT_EQ(kit::DiffRgb(back, in), "");
        } else {
            EXPECT_NE(kit::DiffRgb(back, scene), "");
        }
    }
}

} // namespace
