// Instructions that steer the script: the conditional, variable arithmetic,
// jumps and the moves between script files.
#include <cstdio>
#include <cstring>

#include "base/consts.h"
#include "scene/trans.h"
#include "script/opcodes.h"
#include "script/ops.h"
#include "script/script.h"
#include "script/script_error.h"
#include "script/var_ops.h"
#include "script/script_blocks.h"
#include "base/vars.h"
#include "base/errtext.h"
#include "text/face.h"
#include "text/msg.h"

namespace {

constexpr uint8_t IF_RIGHT_IS_VAR = 0x10;

enum IfCondition {
    IF_GE = 1,
    IF_LE = 2,
    IF_EQ = 3,
    IF_NE = 4,
    IF_GT = 5,
    IF_LT = 6,
};

// Reads a value operand: a constant, or with isVar the variable it indexes
// (an index outside the variables marks the script damaged).
int16_t ReadValueOperand(OperandReader& r, bool isVar) {
    int16_t raw = ReadS16(r);
    if (!isVar) {
        return raw;
    }
    return CheckVarIndex(r, raw) ? view::gScriptVars.v[raw] : 0;
}

bool TestCondition(int condition, int16_t l, int16_t r) {
    switch (condition) {
    case IF_GE:
        return l >= r;
    case IF_LE:
        return l <= r;
    case IF_EQ:
        return l == r;
    case IF_NE:
        return l != r;
    case IF_GT:
        return l > r;
    case IF_LT:
        return l < r;
    default:
        return false; // no comparison of that number: the condition is false
    }
}

OpResult RunIf(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint8_t condition = ReadU8(r);
    int16_t left = view::gScriptVars.v[ReadVarIndex(r)];
    int16_t right = ReadValueOperand(r, (condition & IF_RIGHT_IS_VAR) != 0);
    int32_t skip = ReadS32(r);
    SkipTrailingByte(r);
    uint64_t next = r.pos;
    if (!TestCondition(condition & 0x0F, left, right)) {
        next = r.pos + static_cast<uint64_t>(int64_t{skip});
        CheckTarget(r, next);
    }
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScript.pc = static_cast<uint32_t>(next);
    return OP_CONTINUE;
}

OpResult RunVar(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int8_t op = ReadS8(r);
    int16_t target = ReadS16(r);
    bool valueIsVar = ReadU8(r) != 0;
    int16_t raw = ReadS16(r);
    SkipTrailingByte(r);
    // Clearing ignores target and value; an unknown operation does nothing.
    // The others need a real target, and a real variable where the value
    // names one (the indirect operation names one even as a constant).
    int16_t value = raw;
    if (op >= VAR_OP_SET && op <= VAR_OP_RANDOM) {
        bool rawIsIndex = valueIsVar || op == VAR_OP_INDIRECT;
        if (CheckVarIndex(r, target) && (!rawIsIndex || CheckVarIndex(r, raw)) && valueIsVar) {
            value = view::gScriptVars.v[raw];
        }
    }
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    int16_t tvFrameBefore = view::gScriptVars.v[VAR_TV_FRAME];
    if (op == VAR_OP_CLEAR) {
        ClearGameVars();
        CancelMsgSkip();
    } else {
        ApplyVarOp(op, target, value);
    }
    if (view::gScriptVars.v[VAR_TV_FRAME] != tvFrameBefore) {
        InvalidateMsgBackground();
    }
    gScript.pc = r.pos;
    return OP_CONTINUE;
}

OpResult RunEndGame(ScriptCtx& ctx) {
    // During a transition it only ends the frame, and runs again once the
    // transition is over.
    if (!view::gTrans.active) {
        QuitGame(ctx.window);
    }
    return OP_END_FRAME;
}

OpResult RunJump(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint32_t target = ReadU32(r);
    CheckTarget(r, target);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScript.pc = target;
    return OP_CONTINUE;
}

// Reads the script name operand into name (the script's buffer goes away
// with the next load). 0 after a damaged operand was reported.
int ReadScriptName(OperandReader& r, ScriptCtx& ctx, char (&name)[SCRIPT_NAME_OPERAND_SIZE]) {
    const char* text = ReadStr(r);
    if (!FinishOperands(r, ctx)) {
        return 0;
    }
    snprintf(name, sizeof name, "%s", text);
    return 1;
}

OpResult FailScriptLoad(ScriptCtx& ctx, const char* name) {
    ReportFatalScriptError(ctx.window, SCRIPT_ERROR_FILE_OPEN, name);
    return OP_FAIL;
}

OpResult RunGotoScript(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    char name[SCRIPT_NAME_OPERAND_SIZE];
    if (!ReadScriptName(r, ctx, name)) {
        return OP_FAIL;
    }
    if (!LoadScript(SCRIPT_ARCHIVE, name)) {
        return FailScriptLoad(ctx, name);
    }
    return OP_CONTINUE;
}

OpResult RunCallScript(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    char name[SCRIPT_NAME_OPERAND_SIZE];
    if (!ReadScriptName(r, ctx, name)) {
        return OP_FAIL;
    }
    gScript.pc = r.pos; // the call frame records the instruction after the call
    if (!CallScript(name)) {
        return FailScriptLoad(ctx, name);
    }
    return OP_CONTINUE;
}

OpResult RunReturn(ScriptCtx& ctx) {
    // The box names the caller's file; with an empty stack, the running one.
    char name[SCRIPT_NAME_SIZE];
    const char* source =
        gCallStack.depth > 0 ? gCallStack.frame[gCallStack.depth - 1].name : gScript.name;
    memcpy(name, source, sizeof name);
    name[SCRIPT_NAME_SIZE - 1] = '\0';
    if (!ReturnScript()) {
        return FailScriptLoad(ctx, name);
    }
    return OP_CONTINUE;
}

OpResult RunTextSize(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int8_t mode = ReadS8(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    SetMsgSizeMode(mode);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

} // namespace

void InstallFlowOps(OpTable& table) {
    InstallOp(table, OP_IF, RunIf, "OP_IF");
    InstallOp(table, OP_VAR, RunVar, "OP_VAR");
    InstallOp(table, OP_END_GAME, RunEndGame, "OP_END_GAME");
    InstallOp(table, OP_JUMP, RunJump, "OP_JUMP");
    InstallOp(table, OP_GOTO_SCRIPT, RunGotoScript, "OP_GOTO_SCRIPT");
    InstallOp(table, OP_TEXT_SIZE, RunTextSize, "OP_TEXT_SIZE");
    InstallOp(table, OP_CALL_SCRIPT, RunCallScript, "OP_CALL_SCRIPT");
    InstallOp(table, OP_RETURN, RunReturn, "OP_RETURN");
}
