// The script timer, the timed wait, read flags, choice actions, error boxes
// and the instructions that reach into the game flow.
#include "game/autosave.h"
#include "game/screens.h"
#include "game/timers.h"
#include "platform/plat_clock.h"
#include "script/ops.h"
#include "script/script_error.h"
#include "script/script_fixture.h"
#include "script/script_timer.h"
#include "base/errtext.h"
#include "base/vars.h"
#include "text/fulltext.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

class SystemTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        gScriptVars = {};
        gScriptTimer = {};
        gScriptWait = {};
        gAuto = {};
        gScreens = {};
        gFullText = {};
        gSel = {};
        memset(gReadFlags.bits, 0, sizeof gReadFlags.bits);
    }
    void Load(const std::string& source) {
        WriteArchive({{"START", Asm(source)}});
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    }
    // One frame of the loop's game part: the timers, then the script.
    std::string Frame() {
        UpdateTimers(WND_MAIN, PlatGetTime());
        return RunFrame();
    }
};

TEST_F(SystemTest, TimerStartsWaitsAndStaysExpiredUntilRestarted) {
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

TEST_F(SystemTest, TimerThatWasNeverStartedGivesNoWait) {
    Load("OP_TIMER_WAIT\nOP_VAR 1, 1, 0, 1\nOP_NEXT_FRAME\n");
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptTimer.wait, 0);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptVars.v[1], 1);
}

TEST_F(SystemTest, TimedWaitEndsAfterItsDuration) {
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

TEST_F(SystemTest, WaitWhileSkippingGoesOnButKeepsItsDuration) {
    gMsg.skip = 1;
    Load("OP_WAIT 0\nOP_WAIT 250\nOP_VAR 1, 1, 0, 1\nOP_NEXT_FRAME\n");
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(gScriptWait.active, 0);
    EXPECT_EQ(gScriptWait.duration, 250);
    EXPECT_EQ(gAuto.armed, 0);
    EXPECT_EQ(gScriptVars.v[1], 1);
}

TEST_F(SystemTest, ShiftingTimersMovesOnlyARunningTimer) {
    gScriptTimer = {0, 1, 0, 100, 400};
    ShiftTimers(50, 10);
    EXPECT_EQ(gScriptTimer.deadline, 460u);
    gScriptTimer.expired = 1;
    ShiftTimers(50, 0);
    EXPECT_EQ(gScriptTimer.deadline, 460u);
}

TEST_F(SystemTest, ReadFlagsAreAddressedByScriptNumberAndId) {
    gMsg.scriptNo = 2;
    MarkMsgRead(9);
    EXPECT_EQ(gReadFlags.bits[1025], 0x02);
    EXPECT_EQ(IsMsgRead(1, 9), 1);
    EXPECT_EQ(IsMsgRead(0, 9), 1);
    EXPECT_EQ(IsMsgRead(1, 8), 0);
    // Variable 995 makes messages count as unread, but they are still marked.
    gScriptVars.v[VAR_NO_READ_SKIP] = 1;
    MarkMsgRead(10);
    EXPECT_EQ(IsMsgRead(0, 10), 0);
    EXPECT_EQ(IsMsgRead(1, 10), 1);
    // No page for script numbers from 1000, nor for ids past a page.
    uint8_t before[READ_FLAG_SIZE];
    memcpy(before, gReadFlags.bits, sizeof before);
    gMsg.scriptNo = 1000;
    MarkMsgRead(0);
    EXPECT_EQ(IsMsgRead(1, 0), 0);
    gMsg.scriptNo = 999;
    MarkMsgRead(4096);
    MarkMsgRead(65535);
    EXPECT_EQ(IsMsgRead(1, 4096), 0);
    EXPECT_EQ(memcmp(before, gReadFlags.bits, sizeof before), 0);
    MarkMsgRead(4095);
    EXPECT_EQ(gReadFlags.bits[READ_FLAG_SIZE - 1], 0x80);
}

// A choice item with the fields the choice actions read.
SelItem MakeSelItem(uint8_t action, uint8_t subOp, int32_t var, int16_t value, uint32_t jumpOffset,
                    uint16_t msgId, const char* scriptName) {
    SelItem item = {};
    item.enabled = 1;
    item.action = action;
    item.subOp = subOp;
    item.var = var;
    item.value = value;
    item.jumpOffset = jumpOffset;
    item.msgId = msgId;
    snprintf(item.scriptName, sizeof item.scriptName, "%s", scriptName);
    return item;
}

TEST_F(SystemTest, ChoiceActions) {
    Load("OP_NEXT_FRAME\nOP_NEXT_FRAME\nOP_NEXT_FRAME\n");
    gMsg.scriptNo = 3;
    gMsg.skip = 1;
    gScriptVars.v[5] = 10;
    gScriptVars.v[6] = 77;
    gScriptVars.v[1500] = 1;
    struct Case {
        SelItem item;
        int16_t var5;
    } cases[] = {
        {MakeSelItem(SEL_ACTION_VAR, 1, 5, -4, 0, 1, ""), -4},
        {MakeSelItem(SEL_ACTION_VAR, 2, 5, 32767, 0, 2, ""), -32759},
        {MakeSelItem(SEL_ACTION_VAR, 3, 5, 1, 0, 3, ""), 9},
        {MakeSelItem(SEL_ACTION_VAR, 4, 5, 6, 0, 4, ""), 77}, // the variable indexed by the value
        {MakeSelItem(SEL_ACTION_VAR, 5, 5, -3, 0, 5, ""), 1},
        {MakeSelItem(SEL_ACTION_VAR, 5, 5, 0, 0, 6, ""), 10},
        {MakeSelItem(SEL_ACTION_VAR, 9, 5, 3, 0, 7, ""), 10},
        {MakeSelItem(SEL_ACTION_JUMP, 0, 0, 0, 2, 8, ""), 10},
        {MakeSelItem(0, 0, 0, 0, 0, 11, ""), 10}, // no action: only marked read
    };
    for (const Case& c : cases) {
        gScriptVars.v[5] = 10;
        gSel.items[1] = c.item;
        EXPECT_EQ(ExecSelAction(1, WND_MAIN), 1);
        EXPECT_EQ(gScriptVars.v[5], c.var5) << int(c.item.action) << "/" << int(c.item.subOp);
        EXPECT_EQ(IsMsgRead(1, c.item.msgId), 1);
    }
    EXPECT_EQ(gScript.pc, 2u);

    // Clearing leaves the globals and skip mode alone.
    gSel.items[0] = MakeSelItem(SEL_ACTION_VAR, 0, 5, 0, 0, 12, "");
    EXPECT_EQ(ExecSelAction(0, WND_MAIN), 1);
    EXPECT_EQ(gScriptVars.v[6], 0);
    EXPECT_EQ(gScriptVars.v[1500], 1);
    EXPECT_EQ(gMsg.skip, 1);

    // A jump outside the script is refused.
    gSel.items[0] = MakeSelItem(SEL_ACTION_JUMP, 0, 0, 0, 1000, 13, "");
    EXPECT_EQ(ExecSelAction(0, WND_MAIN), 1);
    EXPECT_EQ(gScript.pc, 2u);
}

TEST_F(SystemTest, ChoiceActionThatChangesScript) {
    WriteArchive({{"START", Asm("OP_NEXT_FRAME\n")}, {"NEXT", Asm("OP_NEXT_FRAME\n")}});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    gSel.items[2] = MakeSelItem(SEL_ACTION_SCRIPT, 0, 0, 0, 0, 20, "NEXT");
    EXPECT_EQ(ExecSelAction(2, WND_MAIN), 1);
    EXPECT_STREQ(gScript.name, "NEXT");

    // A missing script is fatal: the box, the quit, and the choice stays unread.
    gSel.items[2] = MakeSelItem(SEL_ACTION_SCRIPT, 0, 0, 0, 0, 21, "NOPE");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExecSelAction(2, WND_MAIN), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ファイル[NOPE]がオープンできません"), std::string::npos) << err;
    EXPECT_EQ(IsMsgRead(1, 21), 0);
    EXPECT_EQ(gQuit.quitConfirmed, 1);
}

TEST_F(SystemTest, ScriptErrorBoxes) {
    struct Case {
        int kind;
        const char* name;
        std::string shown;
    } cases[] = {
        {1, nullptr, "メモリアロケーションエラー"},
        {2, "bg01.qip", "ファイル[bg01.qip]がオープンできません"},
        {2, "100%s%n.qip", "ファイル[100%s%n.qip]がオープンできません"},
        {3, nullptr, "ドライバ又はハードウェアに互換性が無い為、動画が再生できません\n"},
        {7, nullptr, "不明なエラーが発生しました"},
        {0, nullptr, "不明なエラーが発生しました"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        ReportScriptError(WND_MAIN, c.kind, c.name);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("messagebox: スクリプト実行エラー: " + c.shown), std::string::npos)
            << c.kind << err;
    }
    // A long name is cut to the box at a character boundary.
    std::string longName;
    for (int i = 0; i < 300; i++) {
        longName += "\x82\xA0"; // あ
    }
    testing::internal::CaptureStderr();
    ReportScriptError(WND_MAIN, 2, longName.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ファイル[ああ"), std::string::npos);
    EXPECT_EQ(err.find("\xEF\xBF\xBD"), std::string::npos) << "a character was cut in two";
    // Silent once the program is quitting.
    QuitGame(WND_MAIN);
    testing::internal::CaptureStderr();
    ReportScriptError(WND_MAIN, 1, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(SystemTest, ChapterTitleOf26BytesFitsAnd27ShowsTheNotice) {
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

TEST_F(SystemTest, FlagsSkipAndAutoInstructions) {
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

TEST_F(SystemTest, FullTextSwitch) {
    gOpHandlers[OP_TRANS] = [](ScriptCtx&) {
        gScript.pc++;
        return OP_CONTINUE;
    };
    gOpHandlers[OP_TEXT] = [](ScriptCtx&) {
        gScript.pc++;
        return OP_END_FRAME;
    };
    // Right after a transition: no switch fade, and the script goes on.
    WriteArchive({{"START", {OP_TRANS, OP_FULL_TEXT, 1, 0, OP_TEXT, OP_FULL_TEXT, 0, 0, OP_TEXT}}});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gFullText.on, 1);
    EXPECT_EQ(gFullText.switchFade, 0);
    EXPECT_EQ(gScript.pc, 5u); // ran on to the text instruction
    // Otherwise the switch fades the shown window and ends the frame before a text.
    gMsgWnd.visible = 1;
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gFullText.on, 0);
    EXPECT_EQ(gFullText.switchFade, 1);
    EXPECT_EQ(gMsg.redraw, 1);
    EXPECT_EQ(gScript.pc, 8u);
}

} // namespace
