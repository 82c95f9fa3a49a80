// Read flags, choice actions, error boxes and the full-text switch.
#include "script/ops.h"
#include "script/script_error.h"
#include "script/system_fixture.h"
#include "base/errtext.h"
#include "base/vars.h"
#include "text/fulltext.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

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
