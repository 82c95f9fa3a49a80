// The bundled demo in the real sdl window under a virtual X server (Xvfb):
// Alt+Enter, sent as real key presses with xdotool, switches it to full
// screen and back; clicks answer its messages and the keys pick the first
// way at its choice, which the global variables in the system file show
// after SIGTERM ends the run in order. A right click opens the popup menu,
// whose save and load items keep the first message in a row of the save
// screen and bring it back from the load screen. Skipped, with the reason,
// where Xvfb, xwininfo, xdotool or ImageMagick's import is missing.
#include "plat_test_util.h"
#include "xvfb_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/dialog_images.h"
#include "kit/kit.h"
#include "kit/reg.h"
#include "kit/saveload_images.h"
#include "kit/screen_images.h"

namespace {

using xvfb::kRootHeight;
using xvfb::kRootWidth;

constexpr int kGameW = 800, kGameH = 600;
constexpr int kWndX = 40, kWndY = 30;
// A point of the game screen below the choice rows: a click there answers a
// message and never picks a choice.
constexpr int kClickX = 400, kClickY = 560;
// The rows above the figures' heads: only the sky and the hills of the first
// scene, which stand still (the pointer stays below them unless a click on
// the save screen's first row puts it there).
constexpr int kTopRows = 190;
// The opening plays by itself for about 12 s; then three messages come
// before the choice. Clicks a second apart for this long reach it.
constexpr int kStoryClicks = 24;
constexpr int kChoiceTries = 3; // Down and Return, two seconds apart
// The demo's global variables (demo/scripts/START.tsa).
constexpr int kChoiceOffered = 1007, kDayWay = 1008, kNightWay = 1009;

struct DemoWindowRun : xvfb::WindowRun {
    // A copy of the demo game and a store that places the window, plus the
    // settings given.
    void CopyDemo(const std::vector<std::pair<const char*, std::vector<int32_t>>>& settings = {}) {
        std::filesystem::create_directories(dir / "game");
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(TESSIVON_BUILD_DIR) + "/demo/game")) {
            if (entry.is_regular_file()) {
                std::filesystem::copy_file(entry.path(),
                                           dir / ("game/" + entry.path().filename().string()),
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
        kit::RegSection section;
        kit::SetInstallValues(section, 2, dir / "game", dir / "game");
        ASSERT_EQ(kit::SetSettingNumbers(section, "WndPos", {kWndX, kWndY}), 1);
        for (const auto& [name, values] : settings) {
            ASSERT_EQ(kit::SetSettingNumbers(section, name, values), 1) << name;
        }
        ASSERT_EQ(kit::WriteRegFile(Store(), section), 1);
    }
    // A global variable from the system file the run left.
    int32_t SysVar(int index) {
        kit::Bytes file;
        if (kit::ReadFileBytes(dir / "game/savedata/save00", &file) != 1) {
            ADD_FAILURE() << "no system file";
            return -9999;
        }
        size_t at = 2 * static_cast<size_t>(index - 1000);
        return file.size() > at + 1 ? static_cast<int16_t>(kit::GetU16(file, at)) : -9999;
    }
    void Click() { Mouse(kWndX + kClickX, kWndY + kClickY, "click 1"); }
    // The top kTopRows rows of the window once two screenshots a quarter of a
    // second apart agree on them and, when `from` is given, they differ from
    // it; the last ones seen, with a test failure, after twice kStepDeadline.
    kit::RgbImage StillTop(const xvfb::Geometry& g, const char* name, const kit::RgbImage* from) {
        auto end = std::chrono::steady_clock::now() + 2 * xvfb::kStepDeadline;
        kit::RgbImage last = kit::CropRgb(Screenshot(name), g.x, g.y, kGameW, kTopRows);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            kit::RgbImage now = kit::CropRgb(Screenshot(name), g.x, g.y, kGameW, kTopRows);
            if (now.rgb == last.rgb && (from == nullptr || now.rgb != from->rgb)) {
                return now;
            }
            last = now;
        }
        ADD_FAILURE() << name << ": the window's top did not change and settle\n"
                      << ReadFile(Err());
        return last;
    }
};

TEST_F(DemoWindowRun, PlaysInAWindowAnswersClicksAndKeysAndSwitchesToFullScreen) {
    CopyDemo();
    std::string id = StartWindow();
    ASSERT_FALSE(id.empty());
    xvfb::Geometry windowed = WaitForGeometry(id, kWndX, kWndY, kGameW, kGameH);
    ASSERT_EQ(windowed.width, kGameW) << ReadFile(Err());
    ASSERT_EQ(windowed.height, kGameH);
    // The first click gives the window the focus (there is no window manager).
    Click();

    // Alt+Enter: the desktop-sized window; again: the window at its place.
    SendKeys("alt+Return");
    xvfb::Geometry full = WaitForGeometry(id, 0, 0, kRootWidth, kRootHeight);
    EXPECT_EQ(full.width, kRootWidth) << ReadFile(Err());
    EXPECT_EQ(full.height, kRootHeight);
    SendKeys("alt+Return");
    xvfb::Geometry back = WaitForGeometry(id, kWndX, kWndY, kGameW, kGameH);
    EXPECT_EQ(back.width, kGameW) << ReadFile(Err());
    EXPECT_EQ(back.x, kWndX);

    // Clicks through the opening and the first messages, then the keys pick
    // the highlighted first way (Down highlights it, Return takes it).
    for (int i = 0; i < kStoryClicks; ++i) {
        Click();
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    for (int i = 0; i < kChoiceTries; ++i) {
        SendKeys("Down");
        SendKeys("Return");
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    Screenshot("after-choice");

    // SIGTERM ends the run in order: the system file holds what was played.
    ASSERT_NO_FATAL_FAILURE(StopInOrder());
    EXPECT_GE(SysVar(kChoiceOffered), 1) << "the choice was never reached\n" << ReadFile(Err());
    EXPECT_EQ(SysVar(kDayWay), 1) << ReadFile(Err());
    EXPECT_EQ(SysVar(kNightWay), 0);
}

// Where the message window stands (MsgPos) in the run below, and a pixel of
// its name plate, which the kit's plate fills with its own colour: the plate
// shows while a named message (the first one, Mina's) is up.
constexpr int kMsgX = 92, kMsgY = 410;
constexpr int kPlateX = kMsgX + 180, kPlateY = kMsgY + 20;
constexpr uint32_t kPlateRgb = 0x583818;

TEST_F(DemoWindowRun, RightClickSavesTheFirstMessageAndTheLoadScreenBringsItBack) {
    // The right button opens the popup menu; text shows at once.
    CopyDemo({{"RButtonMode", {1}}, {"MsgSpeed", {0}}, {"MsgPos", {kMsgX, kMsgY}}});
    std::string id = StartWindow();
    ASSERT_FALSE(id.empty());
    xvfb::Geometry g = WaitForGeometry(id, kWndX, kWndY, kGameW, kGameH);
    ASSERT_EQ(g.width, kGameW) << ReadFile(Err());
    std::system((Xdo() + "windowfocus " + id + " 2>/dev/null").c_str());
    auto plate = [&](const kit::RgbImage& shot) {
        return xvfb::PixelAt(shot, g.x + kPlateX, g.y + kPlateY) == kPlateRgb;
    };

    // The opening plays by itself; then Mina's first message waits.
    bool up = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!up && std::chrono::steady_clock::now() < deadline) {
        up = plate(Screenshot("first"));
        if (!up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    ASSERT_TRUE(up) << "the first message never came\n" << ReadFile(Err());

    // Every step waits for what it opened or closed to show and its fade to
    // end (a click during a fade-in is not taken): the top of the window,
    // where nothing moves in this scene, changes and then holds still.
    kit::RgbImage top = StillTop(g, "first", nullptr);
    auto step = [&](int x, int y, const char* button, const char* name) {
        Mouse(g.x + x, g.y + y, button);
        kit::RgbImage before = top;
        top = StillTop(g, name, &before);
    };

    // A right click: the menu; its save item: the save screen; a click on
    // the first row saves it (slot 1).
    int ix = 0, iy = 0;
    const int rowX = int(kit::kSlFrameX) + 100, rowY = int(kit::kSlFrameY) + 60;
    step(kClickX, kClickY, "click 3", "menu");
    kit::SysmenuItemCentre(1, &ix, &iy);
    step(ix, iy, "click 1", "save");
    std::string save1 = dir / "game/savedata/save01";
    Mouse(g.x + rowX, g.y + rowY, "click 1");
    auto end = std::chrono::steady_clock::now() + xvfb::kStepDeadline;
    while (!std::filesystem::exists(save1) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(std::filesystem::exists(save1)) << ReadFile(Err());
    top = StillTop(g, "saved", nullptr);

    // The right button closes the screen; a click goes on to the second
    // message, which has no name.
    step(kClickX, kClickY, "click 3", "closed");
    Mouse(g.x + kClickX, g.y + kClickY, "click 1");
    EXPECT_EQ(SettleTo("second", [&](const kit::RgbImage& s) { return plate(s) ? 1 : 0; }), 0)
        << ReadFile(Err());
    top = StillTop(g, "second", nullptr);

    // The menu's load item: the load screen; a click on the first row loads
    // it: Mina's message again.
    step(kClickX, kClickY, "click 3", "menu2");
    kit::SysmenuItemCentre(2, &ix, &iy);
    step(ix, iy, "click 1", "load");
    Mouse(g.x + rowX, g.y + rowY, "click 1");
    EXPECT_EQ(SettleTo("loaded", [&](const kit::RgbImage& s) { return plate(s) ? 0 : 1; }), 0)
        << ReadFile(Err());

    StopInOrder();
}

} // namespace
