// The kit's own table of script instructions: opcode, spelled name, operand layout,
// whether a trailing byte closes the instruction, and what it does. Kept apart from the engine's
// interpreter on purpose, so a wrong entry on either side shows up in tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

enum class AsmType {
    U8,
    S8,
    U16,
    S16,
    U32,
    S32,
    Str,    // NUL-terminated CP932 text
    Target, // u32 offset from byte 0 of the file (a label or a number)
    Skip,   // s32 counted from the first byte after the instruction (a label or a number)
};

struct AsmOperand {
    std::string name;
    AsmType type;
};

struct AsmOpInfo {
    std::string name; // with the OP_ prefix, upper case
    uint8_t opcode;
    std::vector<AsmOperand> operands;
    bool trailing; // ends with one byte the interpreter steps over
    bool items;    // choice items follow (OP_CHOICE)
    // One line for a game maker: what the instruction does, its operands by
    // name (tessivon-kit ops prints it).
    std::string does;
};

const std::vector<AsmOpInfo>& ListAsmOps();

// What the game keeps of an operand: outside it the game calls the script
// damaged (its box, and the program ends), so the assembler's check refuses
// the line (ScriptAsm::Check). Kept apart from the engine's checks on
// purpose, as the instruction table is.
enum class LimitKind {
    Range,   // lo..hi
    Var,     // a variable number, v0..v2999
    Name,    // a name of at most hi bytes
    SndName, // a sound name of at most hi bytes once .ogg is added to a name without a dot
};
// When a limit applies: the value of another operand of the same line
// passes the test.
enum class LimitTest {
    BitsSet,   // value & a is not 0
    BitsClear, // value & a is 0
    Between,   // a <= value <= b
    Outside,   // value < a or value > b
};
struct LimitWhen {
    const char* operand; // nullptr: no condition
    LimitTest test;
    int64_t a;
    int64_t b;
};
struct OperandLimit {
    const char* op;      // the instruction ("OP_LOAD_ANM"), or ".item" for a choice item's line
    const char* operand; // the operand's name in the layout
    LimitKind kind;
    int64_t lo;
    int64_t hi;
    const char* what; // what a Range operand counts ("layer", "transition kind")
    LimitWhen when[2];
};
const std::vector<OperandLimit>& ListOperandLimits();
// The instructions after which a script never goes on ("OP_JUMP"): only one
// of them may end a script.
const std::vector<std::string>& ListStopOps();
// What the assembler's check refuses as a damaged script, in sentences for
// the list `tessivon-kit ops` prints (from the tables above), each line at
// most width bytes.
std::string DescribeDamageChecks(size_t width);
// The words as a list in a sentence, the last joined by last ("or"): "a, b or c".
std::string JoinWords(const std::vector<std::string>& words, const char* last);
// By name, with or without the OP_ prefix, any letter case; nullptr when unknown.
const AsmOpInfo* FindAsmOp(const std::string& name);
const AsmOpInfo* FindAsmOpByCode(uint8_t opcode);

// Byte width of an operand type (0 for strings, whose width depends on the text).
size_t GetAsmTypeWidth(AsmType type);
const char* GetAsmTypeName(AsmType type);
// The size of an instruction whose strings are all empty.
size_t GetAsmFixedSize(const AsmOpInfo& info);

} // namespace kit
