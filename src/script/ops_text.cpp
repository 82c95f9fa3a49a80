// Instructions of story text and choices: a message fills the message state,
// commits its backlog record, decides read-skip and marks itself read; a
// choice list fills the choice state. Both end the frame, and the wait gate
// holds the script until the player (or skip, auto mode, timed text)
// dismisses the message or picks a choice.
#include <cstring>

#include "platform/plat_clock.h"
#include "script/hooks.h"
#include "script/opcodes.h"
#include "script/ops.h"
#include "script/script.h"
#include "script/script_blocks.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "input/cursor.h"
#include "base/errtext.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "text/txtcolor.h"

namespace {

// テキストを追加できません: no shown message to append to.
const char kCannotAppendText[] =
    "\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xf0\x92\xc7\x89\xc1\x82\xc5\x82\xab\x82\xdc\x82\xb9"
    "\x82\xf1";
// 全画面テキストモードでは選択肢を使用しないでください。暫定的に処理を続けます
const char kChoiceInFullText[] =
    "\x91\x53\x89\xe6\x96\xca\x83\x65\x83\x4c\x83\x58\x83\x67\x83\x82\x81\x5b\x83\x68\x82\xc5"
    "\x82\xcd\x91\x49\x91\xf0\x8e\x88\x82\xf0\x8e\x67\x97\x70\x82\xb5\x82\xc8\x82\xa2\x82\xc5"
    "\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42\x8e\x62\x92\xe8\x93\x49\x82\xc9\x8f\x88\x97\x9d"
    "\x82\xf0\x91\xb1\x82\xaf\x82\xdc\x82\xb7";

// The appended text shown in the notice is cut to this many bytes, so the
// notice and its closing bracket fit the message box.
constexpr int32_t APPEND_NOTICE_TEXT_MAX = 200;

constexpr int32_t CHOICE_CURSOR_X = 388;
constexpr int32_t CHOICE_CURSOR_Y = 180;
constexpr uint32_t CHOICE_CURSOR_MS = 350;

// Reads a script name operand that must fit a field of size bytes with its
// NUL; a longer one (which would name another script once cut) marks the
// script damaged.
const char* ReadFieldStr(OperandReader& r, size_t size) {
    const char* s = ReadStr(r);
    return CheckNameLength(r, s, size - 1) ? s : "";
}

// Copies s into a field, clearing the whole field first.
template <size_t N> void StoreField(char (&field)[N], const char* s) {
    memset(field, 0, N);
    memcpy(field, s, strnlen(s, N - 1));
}

// Both text instructions once their operands are read: name is NULL for the
// unnamed one.
OpResult ShowText(const OperandReader& r, uint16_t id, int32_t nameColour, int32_t textColour,
                  const char* name, const char* text) {
    StartMsg(name, nameColour, textColour, text);
    gScriptHooks.disarmAutoMode(static_cast<int32_t>(strlen(view::gMsg.text)));
    gScript.pc = r.pos;

    // A voice belongs to the message only when the voice instruction came
    // directly before it (the second voice does not count as an instruction).
    bool afterVoice = gScript.lastOpcode == OP_VOICE;
    if (!afterVoice) {
        DropBlogVoice();
    }
    ColorizeMsgText(view::gMsg.textColour);
    AddBlog(BLOG_MESSAGE, 0, nullptr);

    int32_t oldReadSkip = DecideMsgReadSkip(id);
    if (oldReadSkip && !view::gMsg.readSkip && afterVoice && CanReplayVoice()) {
        ReplayVoice(); // the voice skipped over is played now that the text stops
    } else if (!oldReadSkip && view::gMsg.readSkip) {
        StopAllVoices();
    }
    MarkMsgShown(id);
    ShowMsgWnd();
    SetMsgTiming(view::gScriptVars.v[VAR_TIMED_TEXT]);
    return OP_END_FRAME;
}

OpResult RunText(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint16_t id = ReadU16(r);
    int8_t colour = ReadS8(r);
    const char* text = ReadStr(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    return ShowText(r, id, 0, colour, nullptr, text);
}

OpResult RunNamedText(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint16_t id = ReadU16(r);
    int8_t nameColour = ReadS8(r);
    int8_t textColour = ReadS8(r);
    const char* name = ReadStr(r);
    const char* text = ReadStr(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    return ShowText(r, id, nameColour, textColour, name, text);
}

OpResult RunAppendText(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint16_t id = ReadU16(r);
    const char* text = ReadStr(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScript.pc = r.pos;
    int32_t len = static_cast<int32_t>(strnlen(text, sizeof view::gMsg.text));
    // Nothing shown, or full-text mode: the notice, and nothing is appended.
    if (view::gMsg.shownBytes == 0 || view::gFullText.on) {
        int32_t shown = CutMsgText(text, len, APPEND_NOTICE_TEXT_MAX);
        ShowMessageBox(ctx.window, MB_OK, GetErrorText(IDS_SCRIPT_ERROR), "%s[%.*s]",
                       kCannotAppendText, static_cast<int>(shown), text);
        return OP_END_FRAME;
    }
    int32_t add = AppendMsgText(text);
    gScriptHooks.disarmAutoMode(static_cast<int32_t>(add));

    ColorizeMsgText(view::gMsg.textColour);
    AddBlog(BLOG_REWRITE, 0, nullptr);
    DecideMsgReadSkip(id);
    MarkMsgShown(id);
    RedrawMsgText(0);
    InvalidateMsgWnd();
    if (!view::gMsgWnd.visible) {
        ShowMsgWnd();
    }
    return OP_END_FRAME;
}

// A value operand of a choice item: a constant, or with isVar the value of
// the variable it indexes.
int16_t ReadChoiceValue(OperandReader& r, bool isVar) {
    if (!isVar) {
        return ReadS16(r);
    }
    return view::gScriptVars.v[ReadVarIndex(r)];
}

// Reads one choice item into item. An action other than 3, 6 and 7 has no
// operands.
void ReadChoiceItem(OperandReader& r, SelItem* item) {
    item->msgId = ReadU16(r);
    item->hovered = 0;
    StoreMsgText(item->text, sizeof item->text, ReadStr(r)); // cut like a message text
    bool enabledIsVar = ReadU8(r) != 0;
    item->enabled = ReadChoiceValue(r, enabledIsVar) != 0 ? 1 : 0;
    item->action = ReadU8(r);
    switch (item->action) {
    case SEL_ACTION_VAR: {
        item->subOp = ReadU8(r);
        int16_t var = ReadS16(r);
        bool valueIsVar = ReadU8(r) != 0;
        item->value = ReadChoiceValue(r, valueIsVar);
        SkipTrailingByte(r);
        // Clearing needs no variable; the other operations need a real one.
        int8_t op = static_cast<int8_t>(item->subOp);
        if (op >= 1 && op <= 6) {
            CheckVarIndex(r, var);
        }
        item->var = var;
        break;
    }
    case SEL_ACTION_JUMP:
        item->jumpOffset = ReadU32(r);
        CheckTarget(r, item->jumpOffset);
        SkipTrailingByte(r);
        break;
    case SEL_ACTION_SCRIPT:
        StoreField(item->scriptName, ReadFieldStr(r, sizeof item->scriptName));
        break;
    default:
        break; // no operands
    }
}

OpResult RunChoice(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int8_t count = ReadS8(r);
    SkipTrailingByte(r);
    // A list holds at most four items.
    CheckOperandRange(r, count, 0, SEL_ITEM_COUNT, "choice count");
    static SelState list; // 5 KiB: kept off the stack
    list = {};
    for (int32_t i = 0; i < count && !r.damaged; i++) {
        r.item = i + 1;
        ReadChoiceItem(r, &list.items[i]);
    }
    r.item = 0;
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    list.active = 1;
    list.count = count;
    for (int32_t i = 0; i < count; i++) {
        list.enabledCount += list.items[i].enabled;
    }
    list.panelRedraw = 1;
    list.msgRedraw = 1;
    gScript.pc = r.pos;

    if (view::gFullText.on) {
        ShowMessageBox(ctx.window, MB_OK, GetErrorText(IDS_SCRIPT_ERROR), "%s", kChoiceInFullText);
    }
    if (!ShowSel(list)) {
        return OP_CONTINUE; // nothing to offer: the list is dropped
    }
    StartCursorMove(CHOICE_CURSOR_X, CHOICE_CURSOR_Y, CHOICE_CURSOR_MS);
    StartSelFadeIn();
    return OP_END_FRAME;
}

} // namespace

void InstallTextOps(OpTable& table) {
    InstallOp(table, OP_CHOICE, RunChoice, "OP_CHOICE");
    InstallOp(table, OP_TEXT, RunText, "OP_TEXT");
    InstallOp(table, OP_NAMED_TEXT, RunNamedText, "OP_NAMED_TEXT");
    InstallOp(table, OP_APPEND_TEXT, RunAppendText, "OP_APPEND_TEXT");
}
