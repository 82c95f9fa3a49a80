// Script assembler: the builder, label resolution and the on-disk rotation.
#include "kit/script_asm.h"

#include "kit/cp932.h"

#include <algorithm>
#include <map>

namespace kit {

namespace {

// Action codes of a choice item; each one decides which operands follow the item's five head
// operands in Item, and whether a trailing byte is written.
constexpr uint8_t kChoiceActionVar = 3;
constexpr uint8_t kChoiceActionJump = 6;
constexpr uint8_t kChoiceActionScript = 7;

// Appends the low `width` bytes of value, least significant first: 0x1234 at width 2 gives 34 12.
// A negative number cast to uint64_t comes out in two's complement, so -1 at width 2 gives ff ff.
void PutWidth(Bytes& out, size_t width, uint64_t value) {
    for (size_t i = 0; i < width; i++) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace

// Build resolves the name to the label's offset; PutArg accepts it only for Target or Skip
// operands.
AsmArg LabelRef(const std::string& name) {
    AsmArg arg;
    arg.kind = AsmArg::Kind::Label;
    arg.text = name;
    return arg;
}

// Unlike a Text argument, the bytes skip the UTF-8 to CP932 conversion in PutArg, so invalid CP932
// reaches the script unchanged.
AsmArg RawText(const std::string& bytes) {
    AsmArg arg;
    arg.kind = AsmArg::Kind::RawText;
    arg.text = bytes;
    return arg;
}

// A piece built while the line was 0 is named by its index + 1, so the first piece is "instruction
// 1". The index counts every piece, labels and raw bytes included.
std::string ScriptAsm::Where(const Piece& piece) {
    return piece.line > 0 ? "line " + std::to_string(piece.line) + ": "
                          : "instruction " + std::to_string(piece.index + 1) + ": ";
}

// Only the first failure is kept; later calls leave error as it is, and Build refuses to run once
// it is set.
void ScriptAsm::Fail(const Piece& piece, const std::string& message) {
    if (error.empty()) {
        error = Where(piece) + message;
    }
}

// Appends one operand's bytes to piece.bytes and returns false, with error set, when the
// argument's kind or value does not suit the operand's type.
bool ScriptAsm::PutArg(Piece& piece, const AsmOperand& operand, const AsmArg& arg) {
    const std::string what = "operand '" + operand.name + "'";
    if (operand.type == AsmType::Str) {
        if (arg.kind == AsmArg::Kind::Text) {
            std::string bytes, why;
            if (!ConvertUtf8ToCp932(arg.text, &bytes, &why)) {
                Fail(piece, what + ": " + why);
                return false;
            }
            PutText(piece.bytes, bytes);
        } else if (arg.kind == AsmArg::Kind::RawText) {
            PutText(piece.bytes, arg.text);
        } else {
            Fail(piece, what + " must be a string");
            return false;
        }
        // Strings are NUL-terminated in the script, whichever way their bytes were given.
        piece.bytes.push_back(0);
        return true;
    }
    size_t width = GetAsmTypeWidth(operand.type);
    if (arg.kind == AsmArg::Kind::Label) {
        if (operand.type != AsmType::Target && operand.type != AsmType::Skip) {
            Fail(piece, what + " (" + GetAsmTypeName(operand.type) + ") cannot take a label");
            return false;
        }
        // The operand's offset inside the piece is recorded now and patched by Build once every
        // label's offset is known; Skip fixups are made relative to the piece's end.
        piece.fixups.push_back({piece.bytes.size(), arg.text, operand.type == AsmType::Skip});
        // A zero placeholder of the operand's width keeps the later operands at their final
        // offsets.
        PutWidth(piece.bytes, width, 0);
        return true;
    }
    if (arg.kind != AsmArg::Kind::Number) {
        Fail(piece, what + " must be a number");
        return false;
    }
    // The accepted range covers both the signed and the unsigned reading of the width: for width 2
    // it is -32768..65535, so 0xFFFF and -1 both fit.
    int64_t low = -(int64_t{1} << (8 * width - 1));
    int64_t high = (int64_t{1} << (8 * width)) - 1;
    if (arg.number < low || arg.number > high) {
        Fail(piece, what + " value " + std::to_string(arg.number) + " does not fit " +
                        GetAsmTypeName(operand.type));
        return false;
    }
    PutWidth(piece.bytes, width, static_cast<uint64_t>(arg.number));
    return true;
}

// An instruction that fails is not added to pieces, so a later Cut applies to the piece before it.
void ScriptAsm::Op(const std::string& name, const std::vector<AsmArg>& args) {
    Piece piece;
    piece.line = currentLine;
    piece.index = pieces.size();
    const AsmOpInfo* info = FindAsmOp(name);
    if (info == nullptr) {
        Fail(piece, "unknown instruction '" + name + "'");
        return;
    }
    // The message lists the expected layout, e.g. "takes 2 operands (a U8, b S16), got 1".
    if (args.size() != info->operands.size()) {
        std::string layout;
        for (const AsmOperand& operand : info->operands) {
            layout +=
                (layout.empty() ? "" : ", ") + operand.name + " " + GetAsmTypeName(operand.type);
        }
        Fail(piece, info->name + " takes " + std::to_string(info->operands.size()) + " operands (" +
                        layout + "), got " + std::to_string(args.size()));
        return;
    }
    piece.name = info->name;
    piece.operands = info->operands;
    // The opcode comes first, so an instruction's operands start one byte after its offset;
    // ReadOperands relies on this.
    piece.bytes.push_back(info->opcode);
    for (size_t i = 0; i < args.size(); i++) {
        if (!PutArg(piece, info->operands[i], args[i])) {
            return;
        }
    }
    // The trailing byte is the value last given to SetTrailing, 0 unless it was changed.
    if (info->trailing) {
        piece.bytes.push_back(trailingValue);
    }
    pieces.push_back(std::move(piece));
}

// A choice item has no opcode byte: its layout is the five head operands plus a tail chosen by the
// action.
void ScriptAsm::Item(const std::vector<AsmArg>& args) {
    Piece piece;
    piece.line = currentLine;
    piece.index = pieces.size();
    static const std::vector<AsmOperand> head = {{"id", AsmType::U16},
                                                 {"text", AsmType::Str},
                                                 {"enabledIsVar", AsmType::U8},
                                                 {"enabled", AsmType::S16},
                                                 {"action", AsmType::U8}};
    static const std::vector<AsmOperand> varAction = {{"operation", AsmType::U8},
                                                      {"variable", AsmType::S16},
                                                      {"valueIsVar", AsmType::U8},
                                                      {"value", AsmType::S16}};
    static const std::vector<AsmOperand> jumpAction = {{"target", AsmType::Target}};
    static const std::vector<AsmOperand> scriptAction = {{"script", AsmType::Str}};
    static const std::vector<AsmOperand> noAction;
    // The action must be a plain number before it is read, since it selects the tail layout that
    // the remaining arguments are checked against.
    if (args.size() < head.size() || args[4].kind != AsmArg::Kind::Number) {
        Fail(piece, "a choice item takes id, text, enabledIsVar, enabled, action, then the "
                    "action's operands");
        return;
    }
    int64_t action = args[4].number;
    // An action code other than 3, 6 or 7 takes no further operands.
    const std::vector<AsmOperand>& tail = action == kChoiceActionVar      ? varAction
                                          : action == kChoiceActionJump   ? jumpAction
                                          : action == kChoiceActionScript ? scriptAction
                                                                          : noAction;
    if (args.size() != head.size() + tail.size()) {
        Fail(piece, "choice action " + std::to_string(action) + " takes " +
                        std::to_string(tail.size()) + " operands after the action, got " +
                        std::to_string(args.size() - head.size()));
        return;
    }
    piece.name = ".item";
    piece.operands = head;
    piece.operands.insert(piece.operands.end(), tail.begin(), tail.end());
    for (size_t i = 0; i < args.size(); i++) {
        if (!PutArg(piece, piece.operands[i], args[i])) {
            return;
        }
    }
    // Only variable and jump actions end with the trailing byte; script and other actions do not.
    if (action == kChoiceActionVar || action == kChoiceActionJump) {
        piece.bytes.push_back(trailingValue);
    }
    pieces.push_back(std::move(piece));
}

// A label has no bytes; Build gives it the offset of whatever piece follows it.
void ScriptAsm::Label(const std::string& name) {
    Piece piece;
    piece.line = currentLine;
    piece.index = pieces.size();
    piece.label = name;
    pieces.push_back(std::move(piece));
}

void ScriptAsm::Raw(const Bytes& bytes) {
    Piece piece;
    piece.line = currentLine;
    piece.index = pieces.size();
    piece.bytes = bytes;
    pieces.push_back(std::move(piece));
}

// Labels are skipped, so "Label; Cut" still shortens the instruction before the label. Build
// places later pieces, and so later labels, after the kept bytes.
void ScriptAsm::Cut(size_t keep) {
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        if (it->label.empty()) {
            it->keep = keep;
            return;
        }
    }
    // With no piece to cut, the failure is reported at the next piece's index.
    Piece piece;
    piece.line = currentLine;
    piece.index = pieces.size();
    Fail(piece, "nothing to cut");
}

// Applied after layout, so label offsets and fixups are computed on the full script and only the
// output is shortened.
void ScriptAsm::Truncate(size_t size) {
    truncateTo = size;
}

// Two passes: the first gives every piece its offset and collects the labels; the second patches
// the label operands and concatenates the pieces. An earlier error from the builder calls stops it
// at once with an empty output.
int ScriptAsm::Build(Bytes* plain) {
    plain->clear();
    if (!error.empty()) {
        return 0;
    }
    // First pass: where every piece starts, and the labels.
    std::map<std::string, size_t> labels;
    size_t at = 0;
    for (Piece& piece : pieces) {
        piece.at = at;
        if (!piece.label.empty()) {
            // emplace leaves an existing entry untouched and returns false, which catches the
            // second definition of a name.
            if (!labels.emplace(piece.label, at).second) {
                Fail(piece, "label '" + piece.label + "' defined twice");
                return 0;
            }
            continue;
        }
        // A cut piece advances the offset only by its kept bytes, so everything after it moves up.
        at += std::min(piece.keep, piece.bytes.size());
    }
    // Second pass: patch the label operands and lay the pieces out.
    for (size_t i = 0; i < pieces.size(); i++) {
        const Piece& piece = pieces[i];
        // The fixups are patched on a copy, so pieces keeps the placeholders and Check can still
        // see each piece's full size.
        Bytes bytes = piece.bytes;
        for (const Fixup& fixup : piece.fixups) {
            auto found = labels.find(fixup.label);
            if (found == labels.end()) {
                Fail(piece, "undefined label '" + fixup.label + "'");
                return 0;
            }
            int64_t value = static_cast<int64_t>(found->second);
            if (fixup.relative) {
                // A skip counts from the end of the uncut piece: a label at 0x40 and a 7-byte
                // piece at 0x10 give 0x40 - 0x17 = 0x29. A label before the piece gives a negative
                // value, stored in two's complement.
                value -= static_cast<int64_t>(piece.at + piece.bytes.size());
            }
            // Four bytes are written, least significant first.
            for (size_t b = 0; b < 4; b++) {
                bytes[fixup.at + b] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * b));
            }
        }
        // The cut comes after patching, so a fixup inside the dropped bytes leaves no trace in the
        // output.
        bytes.resize(std::min(piece.keep, bytes.size()));
        plain->insert(plain->end(), bytes.begin(), bytes.end());
    }
    if (plain->size() > truncateTo) {
        plain->resize(truncateTo);
    }
    return 1;
}

// On failure *disk is cleared, as Build clears its output.
int ScriptAsm::BuildDisk(Bytes* disk) {
    Bytes plain;
    if (!Build(&plain)) {
        disk->clear();
        return 0;
    }
    *disk = RotateScript(plain);
    return 1;
}

// Each byte is rotated left by 2 bits: 0x81 becomes 0x06. UnrotateScript undoes it.
Bytes RotateScript(const Bytes& plain) {
    Bytes out(plain.size());
    for (size_t i = 0; i < plain.size(); i++) {
        out[i] = static_cast<uint8_t>(plain[i] << 2 | plain[i] >> 6);
    }
    return out;
}

// Each byte is rotated right by 2 bits: 0x06 becomes 0x81 again.
Bytes UnrotateScript(const Bytes& disk) {
    Bytes out(disk.size());
    for (size_t i = 0; i < disk.size(); i++) {
        out[i] = static_cast<uint8_t>(disk[i] >> 2 | disk[i] << 6);
    }
    return out;
}

} // namespace kit
