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
// By name, with or without the OP_ prefix, any letter case; nullptr when unknown.
const AsmOpInfo* FindAsmOp(const std::string& name);
const AsmOpInfo* FindAsmOpByCode(uint8_t opcode);

// Byte width of an operand type (0 for strings, whose width depends on the text).
size_t GetAsmTypeWidth(AsmType type);
const char* GetAsmTypeName(AsmType type);
// The size of an instruction whose strings are all empty.
size_t GetAsmFixedSize(const AsmOpInfo& info);

} // namespace kit
