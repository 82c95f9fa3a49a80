#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/cfg.h"
#include "gfx/display_fixture.h"
#include "gfx/loaders.h"
#include "kit/qip.h"
#include "platform/plat.h"
#include "platform/plat_input.h"

#include "base/errtext.h"
#include "platform/plat_clock.h"
#include "input/cursor.h"
#include "shell/shell.h"
#include "shell/wnd.h"
#include "base/base_blocks.h"
#include "gfx/gfx_blocks.h"
#include "input/input_blocks.h"
#include "shell/shell_blocks.h"
#include "test_util.h"

namespace {

void Activate(int32_t state, int32_t minimised) {
    MainWndProc(PlatMsg{PMSG_ACTIVATE, state, minimised});
}

TEST(MainWndProc, EveryWayIntoTheInactiveStateRecordsItsTime) {
    testutil::UseHeadlessPlatform();
    ResetShellState();
    // The pointer over the game screen, where the click below lands (a test
    // before may have left it outside).
    ResetCursor();
    PlatSetPointerPos(CURSOR_HOME_X, CURSOR_HOME_Y);
    uint32_t t0 = PlatGetTime();

    // Minimising from the active state records the time too.
    Activate(0, 1);
    EXPECT_EQ(gShell.active, 0);
    EXPECT_EQ(gShell.deactivatedAt, t0);
    EXPECT_EQ(gCursor.owned, 0);

    // A later deactivation while already inactive keeps the first time.
    PlatSleep(100);
    Activate(0, 0);
    EXPECT_EQ(gShell.deactivatedAt, t0);

    PlatSleep(100);
    Activate(2, 0); // back by a click
    EXPECT_EQ(gShell.active, 1);
    EXPECT_EQ(gCursor.owned, 1);

    PlatSleep(50);
    Activate(0, 0);
    EXPECT_EQ(gShell.deactivatedAt, t0 + 250);
}

TEST(MainWndProc, CloseAsksFirstUnlessConfirmed) {
    testutil::UseHeadlessPlatform();
    ResetShellState();
    MainWndProc(PlatMsg{PMSG_CLOSE, 0, 0});
    EXPECT_EQ(gQuit.closeRequested, 1);
    EXPECT_EQ(gShell.windowClosed, 0);
}

} // namespace

namespace {

// Every message waiting in the queue, taken out.
std::vector<uint32_t> TakeMessages() {
    std::vector<uint32_t> out;
    PlatMsg m{};
    while (PlatPeekMessage(&m)) {
        out.push_back(m.type);
    }
    return out;
}

int Count(const std::vector<uint32_t>& messages, uint32_t type) {
    return int(std::count(messages.begin(), messages.end(), type));
}

// A fresh headless layer with the window and its windowed display.
class WndModeTest : public testing::Test {
  protected:
    void SetUp() override {
        gfxtest::OpenDisplay(32);
        ResetShellState();
        ResetCursor();
        SetDisplayMode(0);
        WndHandle window = WND_NONE;
        ASSERT_EQ(CreateMainWnd(&window), 1);
        ASSERT_EQ(gShell.canSwitchMode, 1);
        ASSERT_EQ(gShell.fullScreen, 0);
        TakeMessages();
    }
    void TearDown() override {
        PlatDestroyWindow();
        gfxtest::CloseDisplay();
    }
    testutil::TempDir dir_;
};

TEST_F(WndModeTest, AltEnterSwitchesTheModeAndTheSettingFollows) {
    SetGameCursorPos(20, 30);
    MainWndProc(PlatMsg{PMSG_COMMAND, int32_t(PLAT_CMD_TOGGLE_DISPLAY), 0});
    EXPECT_EQ(gShell.fullScreen, 1);
    EXPECT_EQ(gDisplay.windowed, 0);
    EXPECT_EQ(gDisplay.ready, 1u);
    EXPECT_EQ(GetDisplayMode(), 1);
    // The cursor and the pointer wait at the middle of the screen.
    EXPECT_EQ(gCursor.x, 400);
    EXPECT_EQ(gCursor.y, 300);
    int32_t px = 0, py = 0;
    PlatGetPointerPos(&px, &py);
    EXPECT_EQ(px, 400);
    EXPECT_EQ(py, 300);
    // The switch's own display change only ends the switching state.
    EXPECT_EQ(gShell.modeSwitching, 1);
    PlatMsg m{};
    std::vector<uint32_t> seen;
    while (PlatPeekMessage(&m)) {
        seen.push_back(m.type);
        MainWndProc(m);
    }
    EXPECT_EQ(Count(seen, PMSG_DISPLAYCHANGE), 1);
    EXPECT_EQ(Count(seen, PMSG_CLOSE), 0);
    EXPECT_EQ(gShell.modeSwitching, 0);

    MainWndProc(PlatMsg{PMSG_COMMAND, int32_t(PLAT_CMD_TOGGLE_DISPLAY), 0});
    EXPECT_EQ(gShell.fullScreen, 0);
    EXPECT_EQ(gDisplay.windowed, 1u);
    EXPECT_EQ(GetDisplayMode(), 0);
}

TEST_F(WndModeTest, NoSwitchWhenTheModeMayNotSwitch) {
    gShell.canSwitchMode = 0;
    MainWndProc(PlatMsg{PMSG_COMMAND, int32_t(PLAT_CMD_TOGGLE_DISPLAY), 0});
    EXPECT_EQ(gShell.fullScreen, 0);
    EXPECT_EQ(gShell.modeSwitching, 0);
    EXPECT_EQ(GetDisplayMode(), 0);
    EXPECT_TRUE(TakeMessages().empty());
}

// A slot whose picture cannot be loaded again (its file went away) fails the
// rebuild: the game is asked to close, and the frames until then draw on no
// released surface (the sanitizer run watches the drawing below).
TEST_F(WndModeTest, ARebuildThatCannotReloadASlotAsksToClose) {
    kit::QipImageSource img;
    img.width = 40;
    img.height = 30;
    img.pixels.assign(size_t(3) * 40 * 30, 0x7F);
    std::string file = dir_ / "gone.qip";
    ASSERT_EQ(kit::WriteFileBytes(file, kit::BuildQip({img}, 24, kit::LzssPacking::Literal)), 1);
    ASSERT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
    ASSERT_EQ(LoadQipToSurface(SLOT_CUTIN, 1, nullptr, file.c_str()), 1);
    ASSERT_EQ(CreateSlot(SLOT_CURSOR, 64, 64), 1); // after the failing slot
    std::remove(file.c_str());

    MainWndProc(PlatMsg{PMSG_COMMAND, int32_t(PLAT_CMD_TOGGLE_DISPLAY), 0});
    std::vector<uint32_t> seen = TakeMessages();
    EXPECT_EQ(Count(seen, PMSG_CLOSE), 1);
    EXPECT_EQ(GetDisplayMode(), 1);
    // The rebuild stopped at the slot it could not reload.
    EXPECT_EQ(GetSlotSurface(SLOT_CURSOR), nullptr);

    // A frame's drawing meanwhile.
    SlotRect r{0, 0, 800, 600};
    BltEntry list[3] = {{SLOT_CURSOR, SLOT_FRAME, r, r, 0},
                        {SLOT_BACK, SLOT_CURSOR, r, r, 0},
                        {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
    FillSlot(SLOT_CUTIN, 0xFFFFFF);
    SetCursorOwned(1);
    DrawGameCursor(WND_MAIN);
    PresentFrame(WND_MAIN);
    // The close is the unconfirmed one: the game asks first.
    MainWndProc(PlatMsg{PMSG_CLOSE, 0, 0});
    EXPECT_EQ(gQuit.closeRequested, 1);
    EXPECT_EQ(gShell.windowClosed, 0);
}

TEST_F(WndModeTest, ActivationWithThePointerOutsideBringsTheCursorToTheMiddle) {
    MainWndProc(PlatMsg{PMSG_ACTIVATE, 0, 0});
    EXPECT_EQ(gCursor.owned, 0);
    EXPECT_EQ(PlatIsPointerShown(), 1);
    // A click on the title bar: active, but the cursor stays with the system.
    PlatSetPointerPos(300, -12);
    MainWndProc(PlatMsg{PMSG_ACTIVATE, 2, 0});
    EXPECT_EQ(gShell.active, 1);
    EXPECT_EQ(gCursor.owned, 0);
    EXPECT_EQ(PlatIsPointerShown(), 1);
    // Away again, and back with the keyboard while the pointer is outside.
    MainWndProc(PlatMsg{PMSG_ACTIVATE, 0, 0});
    PlatSetPointerPos(900, 100);
    MainWndProc(PlatMsg{PMSG_ACTIVATE, 1, 0});
    EXPECT_EQ(gCursor.owned, 1);
    EXPECT_EQ(gCursor.x, 400);
    EXPECT_EQ(gCursor.y, 300);
    int32_t px = 0, py = 0;
    PlatGetPointerPos(&px, &py);
    EXPECT_EQ(px, 400);
    EXPECT_EQ(py, 300);
    EXPECT_EQ(PlatIsPointerShown(), 0);
}

TEST_F(WndModeTest, AMoveBackIntoTheGameScreenTakesTheCursor) {
    SetCursorOwned(0);
    PlatShowPointer(1);
    MainWndProc(PlatMsg{PMSG_MOUSEMOVE, 810, 20}); // still outside
    EXPECT_EQ(gCursor.owned, 0);
    EXPECT_EQ(PlatIsPointerShown(), 1);
    MainWndProc(PlatMsg{PMSG_MOUSEMOVE, 799, 599});
    EXPECT_EQ(gCursor.owned, 1);
    EXPECT_EQ(PlatIsPointerShown(), 0);
}

TEST_F(WndModeTest, ADisplayChangeRebuildsTheWindowedDisplayOrAsksToClose) {
    ASSERT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
    FillSlot(SLOT_FRAME, 0x123456);
    MainWndProc(PlatMsg{PMSG_DISPLAYCHANGE, 24, 0});
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(gShell.redrawRequest, 1);
    EXPECT_EQ(gDisplay.bpp, 32); // the desktop's depth, asked again
    EXPECT_NE(GetSlotSurface(SLOT_FRAME), nullptr);
    // Below 16 bits the game cannot go on in a window: it asks to close.
    MainWndProc(PlatMsg{PMSG_DISPLAYCHANGE, 8, 0});
    EXPECT_EQ(Count(TakeMessages(), PMSG_CLOSE), 1);
    // During a switch the change only ends the switching state.
    gShell.modeSwitching = 1;
    gShell.redrawRequest = 0;
    MainWndProc(PlatMsg{PMSG_DISPLAYCHANGE, 8, 0});
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(gShell.modeSwitching, 0);
    EXPECT_EQ(gShell.redrawRequest, 0);
}

TEST_F(WndModeTest, AFailedPaintRestoresTheSurfacesAndAsksForAFrame) {
    MainWndProc(PlatMsg{PMSG_PAINT, 0, 0});
    EXPECT_EQ(gShell.redrawRequest, 0);
    GetSlotSurface(SLOT_BACK)->lost = 1;
    MainWndProc(PlatMsg{PMSG_PAINT, 0, 0});
    EXPECT_EQ(gShell.redrawRequest, 1);
    EXPECT_EQ(GetSlotSurface(SLOT_BACK)->lost, 0);
}

// Below 16 bits per pixel the game runs full screen only, and Alt+Enter
// does nothing.
TEST(MainWnd, ALowDepthDesktopKeepsTheGameFullScreen) {
    PlatShutdown();
    setenv("TESSIVON_PLATFORM", "headless", 1);
    setenv("TESSIVON_DEPTH", "8", 1);
    ASSERT_EQ(PlatInit(), 1);
    ResetShellState();
    SetDisplayMode(0);
    WndHandle window = WND_NONE;
    ASSERT_EQ(CreateMainWnd(&window), 1);
    EXPECT_EQ(gShell.fullScreen, 1);
    EXPECT_EQ(gShell.canSwitchMode, 0);
    TakeMessages();
    MainWndProc(PlatMsg{PMSG_COMMAND, int32_t(PLAT_CMD_TOGGLE_DISPLAY), 0});
    EXPECT_EQ(gShell.fullScreen, 1);
    EXPECT_EQ(GetDisplayMode(), 0);
    EXPECT_TRUE(TakeMessages().empty());
    PlatDestroyWindow();
    PlatShutdown();
    unsetenv("TESSIVON_DEPTH");
}

} // namespace
