// Instructions of the script timer, the timed wait, and those that reach into
// the game flow: screens, saves, skip and auto mode, the chapter title and
// the full-text mode switch.
#include <cstring>

#include "gfx/slots.h"
#include "gfx/thumb.h"
#include "platform/plat_clock.h"
#include "script/hooks.h"
#include "script/opcodes.h"
#include "script/ops.h"
#include "script/script.h"
#include "script/script_timer.h"
#include "script/script_blocks.h"
#include "base/consts.h"
#include "base/vars.h"
#include "base/errtext.h"
#include "text/blog.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"

namespace {

// Converts the timer operand's tenths of a second to milliseconds. For example, an operand of 25
// sets a deadline 2500 ms after the start, and the largest operand, 255, gives 25500 ms.
constexpr uint32_t TIMER_TENTH_MS = 100;

// 章タイトルが長すぎます: the chapter title does not fit its record.
const char kChapterTitleTooLong[] =
    "\x8F\xCD\x83^\x83"
    "C\x83g\x83\x8B\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xDC\x82\xB7";

// An instruction of the opcode and its trailing byte only.
OpResult StepOver(ScriptCtx& ctx, OpResult result) {
    // FinishOperands is not called here, so this path never returns OP_FAIL. The result the caller
    // chose comes back through CompleteOp unchanged.
    OperandReader r = BeginOperands();
    SkipTrailingByte(r);
    return CompleteOp(r, ctx, result);
}

// The wait flag is set once the timer has been started, whether it is still running or has already
// run out. Either way the instruction ends the frame.
OpResult RunTimerWait(ScriptCtx& ctx) {
    // A timer that was never started gives no wait, only the end of the frame.
    if (gScriptTimer.armed || gScriptTimer.expired) {
        gScriptTimer.wait = 1;
    }
    return StepOver(ctx, OP_END_FRAME);
}

OpResult RunTimerStart(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint8_t tenths = ReadU8(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // A second start restarts the timer. It clears any earlier expiry and measures the new
    // deadline from now.
    gScriptTimer.armed = 1;
    gScriptTimer.expired = 0;
    gScriptTimer.start = PlatGetTime();
    gScriptTimer.deadline = gScriptTimer.start + TIMER_TENTH_MS * tenths;
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunTimerTest(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int16_t var = ReadVarIndex(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // The named variable gets 1 only once the timer has run out. It gets 0 while the timer runs,
    // and also when the timer was never started.
    SetScriptVar(var, gScriptTimer.expired ? 1 : 0);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunCursorKind(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int8_t kind = ReadS8(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScriptHooks.setCursorKind(kind);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunWait(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int16_t duration = ReadS16(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // The clock is read before deciding whether to wait, so the wait's start is the time this
    // instruction ran.
    uint32_t now = PlatGetTime();
    OpResult result = OP_CONTINUE;
    // While messages are being skipped, the wait is not marked active and the script goes on in
    // this same frame. Otherwise the wait holds the script, auto mode is armed, and the frame
    // ends.
    if (!IsMsgSkipping()) {
        gScriptWait.active = 1;
        gScriptHooks.armAutoMode();
        result = OP_END_FRAME;
    }
    // The duration is recorded even while skipping. A duration of 0 keeps whatever start time the
    // previous wait left.
    gScriptWait.duration = duration;
    if (duration != 0) {
        gScriptWait.start = now;
    }
    return CompleteOp(r, ctx, result);
}

OpResult OpenSaveLoadFromScript(ScriptCtx& ctx, int32_t save) {
    OperandReader r = BeginOperands();
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // The hook gets three values: the save flag, 1 when input comes from the mouse, and 1 when the
    // script variable VAR_SCRIPT_SAVE_SCREEN is 0. The instruction always ends the frame.
    gScriptHooks.openSaveLoad(save, ctx.mode == INPUT_MODE_MOUSE ? 1 : 0,
                              view::gScriptVars.v[VAR_SCRIPT_SAVE_SCREEN] == 0 ? 1 : 0);
    return CompleteOp(r, ctx, OP_END_FRAME);
}

// Passes save flag 0, where RunSaveScreen passes 1; otherwise both instructions are identical.
OpResult RunLoadScreen(ScriptCtx& ctx) {
    return OpenSaveLoadFromScript(ctx, 0);
}

OpResult RunSaveScreen(ScriptCtx& ctx) {
    return OpenSaveLoadFromScript(ctx, 1);
}

OpResult RunSaveLock(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int8_t lock = ReadS8(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScriptHooks.setSaveLock(lock);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunSkipFlag(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    ReadU8(r); // ignored
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // The current skip state always goes into the fixed VAR_SKIP_FLAG variable. RunSkipToVar below
    // writes the same state into whichever variable its operand names.
    SetScriptVar(VAR_SKIP_FLAG, IsMsgSkipping());
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunSkipToVar(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int16_t var = ReadVarIndex(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    SetScriptVar(var, IsMsgSkipping());
    return CompleteOp(r, ctx, OP_CONTINUE);
}

// Steps past one operand byte and the trailing byte without calling FinishOperands. Nothing else
// changes and the script goes on.
OpResult RunNop3(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    ReadU8(r); // ignored
    SkipTrailingByte(r);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunNop2(ScriptCtx& ctx) {
    return StepOver(ctx, OP_CONTINUE);
}

OpResult RunClearBlog(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // Clearing the backlog also stops auto mode and cancels message skip.
    ClearBlog();
    gScriptHooks.stopAutoMode();
    CancelMsgSkip();
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunAutoOn(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    ReadU8(r); // ignored
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScriptHooks.startAutoMode();
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunCfgScreen(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // Opening the config screen ends the frame, so the script does not run on beneath it.
    gScriptHooks.openCfgScreen();
    return CompleteOp(r, ctx, OP_END_FRAME);
}

OpResult RunScriptNo(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint16_t number = ReadU16(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    SetMsgScriptNo(number);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunNextFrame(ScriptCtx& ctx) {
    return StepOver(ctx, OP_END_FRAME);
}

OpResult RunAutoSave(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // The autosave is requested only while the script variable VAR_NO_READ_SKIP is 0. Otherwise
    // the instruction does nothing but step past.
    if (view::gScriptVars.v[VAR_NO_READ_SKIP] == 0) {
        gScriptHooks.requestAutoSave();
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunChapterTitle(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    const char* title = ReadStr(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // A title fits when its bytes plus the NUL fit CHAPTER_TITLE_SIZE. A title that is too long
    // sets an empty chapter title, shows the error box naming the script, and the script still
    // goes on.
    int fits = strlen(title) <= CHAPTER_TITLE_SIZE - 1;
    gScriptHooks.setChapterTitle(fits ? title : "");
    if (!fits) {
        ShowMessageBox(ctx.window, MB_OK | MB_ICONHAND, GetErrorText(IDS_SCRIPT_ERROR), "[%s]%s",
                       gScript.name, kChapterTitleTooLong);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunQuickLoad(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // Past the instruction first: when nothing is loaded (no quick save, or the
    // last one failed) the script goes on after it.
    gScript.pc = r.pos;
    // CompleteOp is not called, because pc was already moved past the instruction. The frame ends
    // whether or not a game was loaded.
    gScriptHooks.quickLoad();
    return OP_END_FRAME;
}

OpResult RunQuickSave(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // The save records this instruction itself: loading it runs the quick
    // save once more, which writes the file again and goes on.
    gScriptHooks.quickSave();
    // Returning OP_CONTINUE lets the script carry on after the save in this same frame.
    gScript.pc = r.pos;
    return OP_CONTINUE;
}

OpResult RunFullText(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int8_t mode = ReadS8(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // pc is moved past the instruction before the next byte is inspected. That way
    // gScript.buffer[gScript.pc] below is the opcode of the instruction that follows.
    gScript.pc = r.pos;
    if (gScript.lastOpcode == OP_TRANS) {
        SwitchFullText(mode, 0); // the transition replaces the window's fade
        return OP_CONTINUE;
    }
    SwitchFullText(mode, 1);
    // Past the script's end the next opcode counts as 0, which is none of the three and so does
    // not end the frame.
    uint8_t next = gScript.pc < gScript.size ? gScript.buffer[gScript.pc] : 0;
    bool endsFrame = next == OP_TEXT || next == OP_NAMED_TEXT || next == OP_TRANS;
    // The frame ends only when a text, named text or transition instruction comes next. A switch
    // followed by, for example, a wait runs on within the same frame.
    return endsFrame ? OP_END_FRAME : OP_CONTINUE;
}

OpResult RunFullTextClear(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    ClearFullTextPage();
    return CompleteOp(r, ctx, OP_CONTINUE);
}

} // namespace

// Each handler is placed in the table under its opcode, with the opcode's name as a text label.
void InstallSystemOps(OpTable& table) {
    InstallOp(table, OP_TIMER_WAIT, RunTimerWait, "OP_TIMER_WAIT");
    InstallOp(table, OP_TIMER_START, RunTimerStart, "OP_TIMER_START");
    InstallOp(table, OP_TIMER_TEST, RunTimerTest, "OP_TIMER_TEST");
    InstallOp(table, OP_CURSOR_KIND, RunCursorKind, "OP_CURSOR_KIND");
    InstallOp(table, OP_WAIT, RunWait, "OP_WAIT");
    InstallOp(table, OP_LOAD_SCREEN, RunLoadScreen, "OP_LOAD_SCREEN");
    InstallOp(table, OP_SAVE_SCREEN, RunSaveScreen, "OP_SAVE_SCREEN");
    InstallOp(table, OP_SAVE_LOCK, RunSaveLock, "OP_SAVE_LOCK");
    InstallOp(table, OP_SKIP_FLAG, RunSkipFlag, "OP_SKIP_FLAG");
    InstallOp(table, OP_SKIP_TO_VAR, RunSkipToVar, "OP_SKIP_TO_VAR");
    InstallOp(table, OP_NOP3, RunNop3, "OP_NOP3");
    InstallOp(table, OP_CLEAR_BLOG, RunClearBlog, "OP_CLEAR_BLOG");
    InstallOp(table, OP_AUTO_ON, RunAutoOn, "OP_AUTO_ON");
    InstallOp(table, OP_CFG_SCREEN, RunCfgScreen, "OP_CFG_SCREEN");
    InstallOp(table, OP_SCRIPT_NO, RunScriptNo, "OP_SCRIPT_NO");
    InstallOp(table, OP_NEXT_FRAME, RunNextFrame, "OP_NEXT_FRAME");
    InstallOp(table, OP_AUTO_SAVE, RunAutoSave, "OP_AUTO_SAVE");
    InstallOp(table, OP_CHAPTER_TITLE, RunChapterTitle, "OP_CHAPTER_TITLE");
    InstallOp(table, OP_NOP2, RunNop2, "OP_NOP2");
    InstallOp(table, OP_QUICK_LOAD, RunQuickLoad, "OP_QUICK_LOAD");
    InstallOp(table, OP_QUICK_SAVE, RunQuickSave, "OP_QUICK_SAVE");
    InstallOp(table, OP_FULL_TEXT, RunFullText, "OP_FULL_TEXT");
    InstallOp(table, OP_FULL_TEXT_CLEAR, RunFullTextClear, "OP_FULL_TEXT_CLEAR");
}
