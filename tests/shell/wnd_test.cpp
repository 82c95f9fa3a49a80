#include <gtest/gtest.h>

#include "base/errtext.h"
#include "platform/plat_clock.h"
#include "input/cursor.h"
#include "shell/shell.h"
#include "shell/wnd.h"
#include "test_util.h"

namespace {

void Activate(int32_t state, int32_t minimised) {
    MainWndProc(PlatMsg{PMSG_ACTIVATE, state, minimised});
}

TEST(MainWndProc, EveryWayIntoTheInactiveStateRecordsItsTime) {
    testutil::UseHeadlessPlatform();
    ResetShellState();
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
