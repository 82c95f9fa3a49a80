// The script timer and the timed wait as the game's timers run them, and the
// instructions that reach into the game flow: the chapter title, the save
// lock, the cursor kind, auto mode, the auto save and the save screen.
#include "game/game_fixture.h"

#include "game/autosave.h"
#include "game/cfgscreen.h"
#include "game/yesno.h"
#include "game/screens.h"
#include "game/timers.h"
#include "platform/plat_clock.h"
#include "script/ops.h"
#include "script/script_error.h"
#include "script/system_fixture.h"
#include "base/vars.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

class SystemGameTest : public SystemTest {
  protected:
    void SetUp() override {
        SystemTest::SetUp();
        gAuto = {};
        gametest::ResetGameStartBlocks();
        // No game runs here: a question, the settings screen, the backlog or
        // the transition of its close, a shake or a small screen's motion that
        // a game test before this one left would hold the script.
        gYesno = {};
        gCfg = {};
        gBlog.screenOpen = 0;
        gTrans = {};
        gShake = {};
        gSmallScreen.moving = 0;
        gSmallScreen.scrolling = 0;
    }
    // One frame of the loop's game part: the timers, then the script.
    std::string Frame() {
        UpdateTimers(WND_MAIN, PlatGetTime());
        return RunFrame();
    }
};

TEST_F(SystemGameTest, TimerStartsWaitsAndStaysExpiredUntilRestarted) {
    Load("OP_TIMER_TEST 1\n"
         "OP_TIMER_START 3\n" // 300 ms
         "OP_TIMER_TEST 2\n"
         "OP_TIMER_WAIT\n"
         "OP_TIMER_TEST 3\n"
         "OP_TIMER_WAIT\n" // expired: waits for one frame at most
         "OP_TIMER_START 0\n"
         "OP_TIMER_TEST 4\n"
         "OP_NEXT_FRAME\n"
         "OP_TIMER_TEST 5\n"
         "OP_NEXT_FRAME\n");
    uint32_t start = PlatGetTime();
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptTimer.armed, 1);
    EXPECT_EQ(gScriptTimer.deadline, start + 300);
    EXPECT_EQ(gScriptTimer.wait, 1);
    EXPECT_EQ(gScriptVars.v[1], 0);
    EXPECT_EQ(gScriptVars.v[2], 0);
    // The gate holds the script until the deadline.
    PlatSleep(285);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptVars.v[3], 0);
    EXPECT_EQ(gScript.pc, 13u); // still behind the first wait
    PlatSleep(15);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptTimer.expired, 1);
    EXPECT_EQ(gScriptVars.v[3], 1);
    EXPECT_EQ(gScriptTimer.wait, 1); // the second wait, on an expired timer
    EXPECT_EQ(Frame(), "");          // the next frame lets it go
    EXPECT_EQ(gScriptVars.v[4], 0);  // restarted: not expired any more
    PlatSleep(15);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptVars.v[5], 1); // 0 tenths expire in the next frame
}

TEST_F(SystemGameTest, TimerThatWasNeverStartedGivesNoWait) {
    Load("OP_TIMER_WAIT\nOP_VAR 1, 1, 0, 1\nOP_NEXT_FRAME\n");
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptTimer.wait, 0);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptVars.v[1], 1);
}

TEST_F(SystemGameTest, TimedWaitEndsAfterItsDuration) {
    Load("OP_WAIT 100\nOP_VAR 1, 1, 0, 1\nOP_WAIT -5\nOP_VAR 1, 2, 0, 1\nOP_NEXT_FRAME\n");
    uint32_t start = PlatGetTime();
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptWait.active, 1);
    EXPECT_EQ(gScriptWait.start, start);
    EXPECT_EQ(gAuto.armed, 1);
    EXPECT_EQ(gAuto.armedSince, start);
    PlatSleep(90);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptVars.v[1], 0);
    PlatSleep(10);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptVars.v[1], 1);
    // A negative duration is never ended by time.
    PlatSleep(100000);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptWait.active, 1);
    EXPECT_EQ(gScriptVars.v[2], 0);
}

TEST_F(SystemGameTest, WaitWhileSkippingGoesOnButKeepsItsDuration) {
    gMsg.skip = 1;
    Load("OP_WAIT 0\nOP_WAIT 250\nOP_VAR 1, 1, 0, 1\nOP_NEXT_FRAME\n");
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptWait.active, 0);
    EXPECT_EQ(gScriptWait.duration, 250);
    EXPECT_EQ(gAuto.armed, 0);
    EXPECT_EQ(gScriptVars.v[1], 1);
}

TEST_F(SystemGameTest, ShiftingTimersMovesOnlyARunningTimer) {
    gScriptTimer = {0, 1, 0, 100, 400};
    ShiftTimers(50, 10);
    EXPECT_EQ(gScriptTimer.deadline, 460u);
    gScriptTimer.expired = 1;
    ShiftTimers(50, 0);
    EXPECT_EQ(gScriptTimer.deadline, 460u);
}

TEST_F(SystemGameTest, ChapterTitleOf26BytesFitsAnd27ShowsTheNotice) {
    std::string title26(26, 'c');
    Load("OP_CHAPTER_TITLE \"" + title26 + "\"\nOP_NEXT_FRAME\n");
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(std::string(gChapterTitle), title26);
    Load("OP_CHAPTER_TITLE \"" + title26 + "x\"\nOP_VAR 1, 1, 0, 1\nOP_NEXT_FRAME\n");
    std::string err = Frame();
    EXPECT_NE(err.find("messagebox: スクリプト実行エラー: [START]章タイトルが長すぎます"),
              std::string::npos)
        << err;
    EXPECT_STREQ(gChapterTitle, "");
    EXPECT_EQ(gScriptVars.v[1], 1); // the script goes on
}

TEST_F(SystemGameTest, FlagsSkipAndAutoInstructions) {
    gMsg.readSkip = 1;
    gScriptVars.v[VAR_SCRIPT_SAVE_SCREEN] = 0;
    Load("OP_SKIP_FLAG 0\n"
         "OP_SKIP_TO_VAR 12\n"
         "OP_SAVE_LOCK 1\n"
         "OP_SCRIPT_NO 513\n"
         "OP_CURSOR_KIND 2\n"
         "OP_AUTO_ON 0\n"
         "OP_AUTO_SAVE\n"
         "OP_TEXT_SIZE 2\n"
         "OP_NOP3 7\n"
         "OP_NOP2\n"
         "OP_CLEAR_BLOG\n"
         "OP_SKIP_TO_VAR 13\n"
         "OP_SAVE_SCREEN\n"
         "OP_NEXT_FRAME\n");
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptVars.v[VAR_SKIP_FLAG], 1);
    EXPECT_EQ(gScriptVars.v[12], 1);
    EXPECT_EQ(gScreens.saveLock, 1);
    EXPECT_EQ(gMsg.scriptNo, 513);
    EXPECT_EQ(gCursorAnim.kind, 2);
    EXPECT_EQ(gAutoSaveRequest, 1);
    EXPECT_EQ(gMsg.sizeMode, 2);
    EXPECT_EQ(gAuto.on, 0); // cleared again with the backlog
    EXPECT_EQ(gMsg.readSkip, 0);
    EXPECT_EQ(gScriptVars.v[13], 0);
    // The screen has no sheet here, so it does not open, and a screen that
    // does not open leaves no flag behind (the flag of a screen that opens
    // is checked with the screen's tests).
    EXPECT_EQ(gScreens.fromScript, 0);
    EXPECT_EQ(gScreens.saveOpen, 0);
    EXPECT_EQ(gScript.lastOpcode, OP_SAVE_SCREEN); // the screen instruction ends the frame

    // Variable 995 holds auto saves back.
    gAutoSaveRequest = 0;
    gScriptVars.v[VAR_NO_READ_SKIP] = 1;
    Load("OP_AUTO_SAVE\nOP_NEXT_FRAME\n");
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gAutoSaveRequest, 0);
}

} // namespace
