// Script assembler: builds .qsc files from instructions given through the C++
// builder below or as source text (see docs/kit.md for the language).
//
//   kit::ScriptAsm a;
//   a.Label("top");
//   a.Op("OP_TEXT", {1, 0, "こんにちは"});
//   a.Op("jump", {kit::LabelRef("top")});
//   kit::Bytes plain;
//   ASSERT_TRUE(a.Build(&plain)) << a.error;
//   kit::Bytes disk = kit::RotateScript(plain);
#pragma once
#include "kit/kit.h"
#include "kit/script_ops.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kit {

struct AsmArg {
    enum class Kind { Number, Text, RawText, Label };
    Kind kind = Kind::Number;
    int64_t number = 0;
    std::string text; // UTF-8 for Text, stored bytes for RawText, the name for Label

    AsmArg() = default;
    template <std::integral T> AsmArg(T value) : number(static_cast<int64_t>(value)) {}
    AsmArg(const char* utf8) : kind(Kind::Text), text(utf8) {}
    AsmArg(std::string utf8) : kind(Kind::Text), text(std::move(utf8)) {}
};

// A label used as a jump target (absolute) or as the conditional's skip (relative).
AsmArg LabelRef(const std::string& name);
// A string operand stored exactly as given (already CP932, or deliberately invalid).
AsmArg RawText(const std::string& bytes);

struct ScriptAsm {
    std::string error; // the first error, "line N: ..." (or "instruction N: ...")

    // Source line for the next calls' error messages (0: count instructions instead).
    void SetLine(int line) { currentLine = line; }
    // Trailing byte value of the following instructions (0 unless changed).
    void SetTrailing(uint8_t value) { trailingValue = value; }

    void Op(const std::string& name, const std::vector<AsmArg>& args);
    // One choice item after OP_CHOICE: id, text, enabledIsVar, enabled, action, then
    // for action 3: operation, variable, valueIsVar, value; 6: target; 7: script name;
    // any other action: nothing more.
    void Item(const std::vector<AsmArg>& args);
    void Label(const std::string& name);
    void Raw(const Bytes& bytes);
    // Keeps only the first `keep` bytes of the instruction (or item, or raw bytes)
    // given last; labels after it see the shortened size.
    void Cut(size_t keep);
    // Cuts the finished script to `size` bytes.
    void Truncate(size_t size);

    // The decoded bytes (as the interpreter sees them). Result 1, or 0 with error set.
    int Build(Bytes* plain);
    // Reads the script Build made (plain) as the game will: every line the
    // game would call damaged, and the mistakes it cannot see, each a refusal
    // in *refusals, "line N: ..." (or "instruction N: ..."): an operand outside
    // what the game keeps (ListOperandLimits), a jump target or skip outside
    // the script, an OP_CHOICE whose count and .item lines differ, a message
    // id used twice, and a last instruction after which the game would go
    // on past the script's end (ListStopOps). Raw bytes, cut instructions
    // and what a truncation removed are the writer's own and not read.
    // Result 1 when nothing is refused.
    int Check(const Bytes& plain, std::vector<std::string>* refusals) const;
    // The bytes as stored on disk (every byte rotated left by 2 bits).
    int BuildDisk(Bytes* disk);

    // Internal record of what was given, resolved by Build.
    struct Fixup {
        size_t at; // position inside the piece
        std::string label;
        bool relative; // skip count from the piece's nominal end
    };
    struct Piece {
        int line = 0;
        size_t index = 0; // instruction number, for messages without a line
        std::string name; // the instruction's name, ".item", or empty (raw bytes, a label)
        std::vector<AsmOperand> operands; // the instruction's or item's layout
        size_t at = 0;                    // its offset in the script, set by Build
        Bytes bytes;
        std::vector<Fixup> fixups;
        size_t keep = SIZE_MAX;
        std::string label; // set for a label definition (no bytes)
    };
    std::vector<Piece> pieces;
    int currentLine = 0;
    uint8_t trailingValue = 0;
    size_t truncateTo = SIZE_MAX;

  private:
    // "line N: " (or "instruction N: ") for messages about piece.
    static std::string Where(const Piece& piece);
    void Fail(const Piece& piece, const std::string& message);
    bool PutArg(Piece& piece, const AsmOperand& operand, const AsmArg& arg);
};

Bytes RotateScript(const Bytes& plain);  // every byte rotated left by 2 bits
Bytes UnrotateScript(const Bytes& disk); // every byte rotated right by 2 bits

// Assembles source text (UTF-8). Result 1, or 0 with *error "line N: ...".
int AssembleScriptText(const std::string& source, Bytes* plain, std::string* error);
// Feeds source text into an assembler (so text and builder calls can be mixed).
int ParseScriptText(const std::string& source, ScriptAsm& asmOut);

// A script that waits frame after frame and does nothing else.
inline constexpr char kIdleScript[] = "idle:\nOP_NEXT_FRAME\nOP_JUMP idle\n";

// The scripts of a game as RIO.ARC holds them (type "qsc"), from source text
// by script name, each assembled and rotated as on disk. Result 1 with the
// archive in *arc, or 0 with *error "NAME: line N: ...".
int BuildScriptArc(const std::vector<std::pair<std::string, std::string>>& sources, Bytes* arc,
                   std::string* error);
// BuildScriptArc written to path. Result 1, or 0 with *error (a source that
// does not assemble, or the file could not be written).
int WriteScriptArc(const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& sources,
                   std::string* error);

} // namespace kit
