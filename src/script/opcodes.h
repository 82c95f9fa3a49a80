// The instruction table of the interpreter and the bounded operand reader its
// handlers use.
//
// A handler reads its operands with the Read* functions, which never read
// outside the script: a read past the end marks the reader damaged and gives
// 0 (or an empty string). The handler checks FinishOperands before it acts
// on what it read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/vars.h"
#include "input/input.h"
#include "base/wnd_handle.h"

constexpr uint8_t OP_IF = 0x01;
constexpr uint8_t OP_END_OF_FILE = 0xff;

enum OpResult {
    OP_CONTINUE,  // go on with the next instruction in this frame
    OP_END_FRAME, // the frame ends after this instruction
    OP_FAIL,      // a fatal error was reported: RunScript returns 0
};

struct ScriptCtx {
    WndHandle window;
    InputMode mode;
    uint32_t now;
};

using OpHandler = OpResult (*)(ScriptCtx& ctx);

// The handler of each opcode; NULL for an opcode without one, which takes the
// undefined-instruction path.
// Read-only view of gOpHandlers (script/script_blocks.h); written only by script/.
namespace view {
extern const OpHandler (&gOpHandlers)[256];
} // namespace view

// Reads operands from the running script, starting at an offset.
struct OperandReader {
    uint32_t pos;
    int damaged;
    uint32_t at;  // the offset of the instruction whose operands are read
    int32_t item; // the choice item being read, 1..4; 0 outside the items
};

// A reader positioned on the first operand of the instruction at the program counter.
OperandReader BeginOperands();
uint8_t ReadU8(OperandReader& r);
int8_t ReadS8(OperandReader& r);
uint16_t ReadU16(OperandReader& r);
int16_t ReadS16(OperandReader& r);
uint32_t ReadU32(OperandReader& r);
int32_t ReadS32(OperandReader& r);
// A NUL-terminated string inside the script; "" and damaged when the NUL is missing.
const char* ReadStr(OperandReader& r);
// Steps over the trailing byte of a fixed-size instruction.
void SkipTrailingByte(OperandReader& r);
// A variable index read from the script: marks the reader damaged when it lies
// outside 0..2999, and gives 0 in that case.
int16_t ReadVarIndex(OperandReader& r);
// 1 when index names a script variable (0..2999); marks the reader damaged
// and gives 0 otherwise.
int CheckVarIndex(OperandReader& r, int32_t index);
// Marks the reader damaged when target is not inside the script.
void CheckTarget(OperandReader& r, uint64_t target);
// Marks the reader damaged and, when it is the reader's first fault, notes
// why for the damaged script's line: format (printf-style) words what is
// wrong after a subject, "it" or "its second item" (r.item), as in "runs
// past the end of the script".
void MarkDamaged(OperandReader& r, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Marks the reader damaged unless lo <= v <= hi; what names the operand in
// the note ("layer", "transition kind").
void CheckOperandRange(OperandReader& r, int32_t v, int32_t lo, int32_t hi, const char* what);
// Marks the reader damaged when name has more than max bytes (it would not
// fit the record that keeps it). 1 when it fits, 0 otherwise.
int CheckNameLength(OperandReader& r, const char* name, size_t max);
// 1 when every operand was inside the script. Otherwise reports the damaged
// script (the error box and its line, then the quit after an error) and
// returns 0: the handler then returns OP_FAIL without acting.
int FinishOperands(const OperandReader& r, const ScriptCtx& ctx);
// Ends a handler that moves past what it read: checks the operands (see
// FinishOperands), moves the program counter behind them and gives result;
// OP_FAIL when the script was damaged.
OpResult CompleteOp(const OperandReader& r, const ScriptCtx& ctx, OpResult result);
// Reports a damaged script: its name in the box, and one line on standard
// error naming the script, the offset at of the instruction, its name and
// why ("tessivon: the script START.qsc is damaged at 0x001c (OP_CHOICE): its
// second item runs past the end of the script"; the line also when the box
// is not shown); then the quit after an error (QuitGameOnError: the program
// exits with its failure status, unless the quit was already decided and no
// box showed).
void ReportDamagedScript(WndHandle window, uint32_t at, const char* why);
// The name of the instruction of opcode ("OP_CHOICE"); "an undefined
// instruction" for an opcode without one.
const char* GetOpName(uint8_t opcode);
