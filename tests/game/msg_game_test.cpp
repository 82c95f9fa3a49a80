// The message over the running game: timed text ends through the game's
// timers, and a redraw of the message window asks the screens over it (an
// open yes/no dialog among them) to redraw.
#include "text/msg_fixture.h"

#include "game/timers.h"
#include "game/yesno.h"
#include "platform/plat_clock.h"
#include "base/wnd_handle.h"
#include "text/face.h"
#include "text/sel.h"
#include "game/game_blocks.h"
#include "text/text_blocks.h"

namespace {

using texttest::MsgText;

TEST_F(MsgText, TimedTextEndsOnTime) {
    StartMessage("", "0123456789abcdefghij"); // 20 bytes
    gMsg.timed = 1;
    gMsg.timedDur = 3000;
    gMsg.timedStart = PlatGetTime();
    uint32_t start = gMsg.timedStart;
    uint32_t completedAt = 0;
    while (gMsg.active && PlatGetTime() - start < 5000) {
        PlatSleep(15);
        DrawMsgText(1, 0);
        if (gMsg.complete && !completedAt) {
            completedAt = PlatGetTime() - start;
        }
        UpdateTimers(WND_MAIN, PlatGetTime());
    }
    EXPECT_EQ(gMsg.active, 0);
    // The last character shows once 19/20 of the time has passed.
    EXPECT_GE(completedAt, 2850u);
    EXPECT_LE(completedAt, 3000u);
}

// The redraw of the message window asks the choice panel, the message under
// it, the face window and an open yes/no dialog to redraw.
TEST_F(MsgText, RedrawRaisesTheRedrawRequestsOfWhatLiesOverTheScene) {
    struct Case {
        int selActive, yesnoOpen, mode;
    } cases[] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selActive << c.yesnoOpen << c.mode);
        gSel = {};
        gYesno = {};
        gSel.active = c.selActive;
        gYesno.open = c.yesnoOpen;
        gFace.composed = 1;
        RedrawMsgText(c.mode);
        EXPECT_EQ(gSel.panelRedraw, c.selActive);
        EXPECT_EQ(gSel.msgRedraw, c.selActive);
        EXPECT_EQ(gYesno.redraw, c.yesnoOpen);
        EXPECT_EQ(gFace.composed, 0);
    }
    gSel = {};
    gYesno = {};
}

} // namespace
