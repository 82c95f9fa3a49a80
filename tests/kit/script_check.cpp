// The assembler's reading of a built script as the game will read it: what
// the game would call damaged is refused with its line.
#include "kit/script_asm.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace kit {

namespace {

// Appended to every refusal that breaks a rule the game itself checks, as opposed to the
// mismatches only Check notices.
const char* const kDamaged = ": the game would call the script damaged";

// One operand as the game reads it from the script's bytes.
struct ReadOperand {
    const AsmOperand* layout;
    // number is the value of numeric operands; text holds a string operand's bytes.
    int64_t number = 0; // signed types sign-extended, the others as stored
    std::string text;   // a string's bytes
};

// Reads the operands of the piece from the script, as its layout gives them.
std::vector<ReadOperand> ReadOperands(const Bytes& plain, const ScriptAsm::Piece& piece) {
    std::vector<ReadOperand> out;
    // Items have no opcode byte; instructions start their operands after the opcode.
    size_t at = piece.at + (piece.name == ".item" ? 0 : 1);
    for (const AsmOperand& operand : piece.operands) {
        ReadOperand read{&operand, 0, {}};
        if (operand.type == AsmType::Str) {
            size_t end = at;
            // A string ends at its NUL or at the script's end, and reading resumes after the NUL.
            while (end < plain.size() && plain[end] != 0) {
                end++;
            }
            read.text.assign(plain.begin() + at, plain.begin() + end);
            at = end + 1;
        } else {
            size_t width = GetAsmTypeWidth(operand.type);
            uint64_t value = 0;
            for (size_t b = 0; b < width; b++) {
                value |= uint64_t{plain[at + b]} << (8 * b);
            }
            at += width;
            // Skip counts as signed because a skip back to an earlier label is negative.
            bool isSigned = operand.type == AsmType::S8 || operand.type == AsmType::S16 ||
                            operand.type == AsmType::S32 || operand.type == AsmType::Skip;
            uint64_t sign = uint64_t{1} << (8 * width - 1);
            // Sign extension by subtracting 2^(8w): an S16 stored as 0xFFFE reads 0xFFFE - 0x10000
            // = -2.
            read.number = isSigned && (value & sign) ? static_cast<int64_t>(value - 2 * sign)
                                                     : static_cast<int64_t>(value);
        }
        out.push_back(read);
    }
    return out;
}

// Returns the first operand with that name, or nullptr when the layout has none.
const ReadOperand* FindOperand(const std::vector<ReadOperand>& operands, const char* name) {
    for (const ReadOperand& operand : operands) {
        if (operand.layout->name == name) {
            return &operand;
        }
    }
    return nullptr;
}

// 1 when the condition holds for the line's operands (an operand the line
// does not have fails it).
bool Holds(const LimitWhen& when, const std::vector<ReadOperand>& operands) {
    // A condition naming no operand always holds, so a limit uses its when slots only as it needs
    // them.
    if (when.operand == nullptr) {
        return true;
    }
    const ReadOperand* decider = FindOperand(operands, when.operand);
    if (decider == nullptr) {
        return false;
    }
    int64_t v = decider->number;
    switch (when.test) {
    case LimitTest::BitsSet:
        // BitsSet holds when any bit of the mask a is set, not all of them.
        return (v & when.a) != 0;
    case LimitTest::BitsClear:
        return (v & when.a) == 0;
    case LimitTest::Between:
        return v >= when.a && v <= when.b;
    case LimitTest::Outside:
        return v < when.a || v > when.b;
    }
    return false;
}

// Why the operand breaks the limit; empty when it keeps it.
std::string BreakLimit(const OperandLimit& limit, const ReadOperand& operand) {
    std::string what = "operand '" + operand.layout->name + "'";
    int64_t v = operand.number;
    switch (limit.kind) {
    case LimitKind::Range:
        if (v < limit.lo || v > limit.hi) {
            return what + " is " + std::to_string(v) + ", outside " + std::to_string(limit.lo) +
                   ".." + std::to_string(limit.hi);
        }
        break;
    case LimitKind::Var:
        if (v < limit.lo || v > limit.hi) {
            return what + " names v" + std::to_string(v) + ", outside v" +
                   std::to_string(limit.lo) + "..v" + std::to_string(limit.hi);
        }
        break;
    case LimitKind::Name:
    case LimitKind::SndName: {
        size_t bytes = operand.text.size();
        bool sound = limit.kind == LimitKind::SndName;
        // A sound name without a dot is counted with four more bytes for the extension the game
        // adds: "bgm01" counts as 9 bytes.
        if (sound && operand.text.find('.') == std::string::npos) {
            bytes += 4; // ".ogg"
        }
        if (bytes > static_cast<size_t>(limit.hi)) {
            return what + " has " + std::to_string(bytes) + " bytes" +
                   (sound ? " with its extension" : "") + ", more than the " +
                   std::to_string(limit.hi) + " its record keeps";
        }
        break;
    }
    }
    return "";
}

// At least four hex digits, wider when needed: 18 gives "0x0012".
std::string Hex(size_t value) {
    char text[24];
    snprintf(text, sizeof text, "0x%04zx", value);
    return text;
}

} // namespace

// Refusals collect instead of stopping at the first. Each piece is checked in order against the
// operand limits, its jump targets and its message ids, while the OP_CHOICE counts are matched to
// their items, and finally the last instruction must stop the script. *refusals is cleared first,
// and the result is 1 only when it stays empty.
int ScriptAsm::Check(const Bytes& plain, std::vector<std::string>* refusals) const {
    refusals->clear();
    auto refuse = [&](const Piece& piece, const std::string& why) {
        refusals->push_back(Where(piece) + why);
    };
    // Only whole instructions and items, as they stand in the script, are read.
    auto readable = [&](const Piece& piece) {
        // Labels and raw bytes have no name; a cut piece, or one that runs past a truncated
        // script's end, is not read, since its operands are not all in plain.
        return !piece.name.empty() && piece.keep >= piece.bytes.size() &&
               piece.at + piece.bytes.size() <= plain.size();
    };
    std::map<int64_t, const Piece*> idUsers; // message id -> the line that used it first
    const Piece* choice = nullptr;           // the OP_CHOICE whose items follow
    // Items after an OP_CHOICE that cannot be read are skipped; otherwise each would be refused as
    // an item with no choice before it.
    bool choiceUnread = false;               // the items follow a choice that is not read
    int64_t itemsLeft = 0;
    // Called when a non-item piece, or the end, closes the run of items: with count 3 and one item
    // read, itemsLeft is 2 and the refusal reports 1 .item line. Surplus items are refused as they
    // come, in the loop.
    auto closeChoice = [&]() {
        if (choice != nullptr && itemsLeft > 0) {
            int64_t count = ReadOperands(plain, *choice)[0].number;
            int64_t items = count - itemsLeft;
            refuse(*choice, "OP_CHOICE " + std::to_string(count) + " has " + std::to_string(items) +
                                (items == 1 ? " .item line" : " .item lines") +
                                " after it: a count and its items must agree");
        }
        choice = nullptr;
        itemsLeft = 0;
    };
    for (const Piece& piece : pieces) {
        if (piece.name != ".item") {
            closeChoice();
            choiceUnread = piece.name == "OP_CHOICE" && !readable(piece);
        }
        if (!readable(piece) || (piece.name == ".item" && choiceUnread)) {
            continue;
        }
        std::vector<ReadOperand> operands = ReadOperands(plain, piece);
        if (piece.name == ".item") {
            if (choice == nullptr || itemsLeft <= 0) {
                refuse(piece, choice == nullptr ? ".item without an OP_CHOICE before it"
                                                : ".item past its OP_CHOICE's count: a count and "
                                                  "its items must agree");
            }
            itemsLeft--;
        } else if (piece.name == "OP_CHOICE") {
            choice = &piece;
            // A negative count is taken as zero items, so any item after it is refused as past the
            // count.
            itemsLeft = std::max<int64_t>(operands[0].number, 0);
        }
        for (const OperandLimit& limit : ListOperandLimits()) {
            const ReadOperand* operand = FindOperand(operands, limit.operand);
            // A limit applies only to its own instruction, to an operand the line has, and only
            // when both of its conditions hold.
            if (piece.name != limit.op || operand == nullptr || !Holds(limit.when[0], operands) ||
                !Holds(limit.when[1], operands)) {
                continue;
            }
            std::string why = BreakLimit(limit, *operand);
            if (!why.empty()) {
                refuse(piece, why + kDamaged);
            }
        }
        for (const ReadOperand& operand : operands) {
            const AsmType type = operand.layout->type;
            if (type == AsmType::Target || type == AsmType::Skip) {
                int64_t target = operand.number;
                if (type == AsmType::Skip) {
                    // A skip is measured from the uncut piece's end, as Build computed it, before
                    // the bounds test.
                    target += static_cast<int64_t>(piece.at + piece.bytes.size());
                }
                if (target < 0 || static_cast<size_t>(target) >= plain.size()) {
                    refuse(piece, "operand '" + operand.layout->name + "' leads to " +
                                      (target < 0 ? std::to_string(target)
                                                  : Hex(static_cast<size_t>(target))) +
                                      ", outside the script's " + Hex(plain.size()) + " bytes" +
                                      kDamaged);
                }
            }
            // Any operand named "id", in instructions and items alike, shares one table, so a
            // choice item reusing a message's id is refused. The first user is kept and named in
            // each later refusal.
            if (operand.layout->name == "id") {
                auto [first, isNew] = idUsers.emplace(operand.number, &piece);
                if (!isNew) {
                    const Piece& user = *first->second;
                    refuse(piece, "message id " + std::to_string(operand.number) +
                                      " is used before, " +
                                      (user.line > 0
                                           ? "on line " + std::to_string(user.line)
                                           : "by instruction " + std::to_string(user.index + 1)) +
                                      ": each message and choice keeps its read mark by an id "
                                      "of its own");
                }
            }
        }
    }
    closeChoice();
    // The last instruction must stop the script: after any other the game
    // would go on past the end. A choice's items belong to it.
    const Piece* last = nullptr;
    for (const Piece& piece : pieces) {
        if (piece.label.empty()) {
            // Labels are passed over, and an item stands for the instruction before it, so a
            // script ending in an OP_CHOICE and its items is judged by the OP_CHOICE.
            last = piece.name == ".item" && last != nullptr ? last : &piece;
        }
    }
    const std::vector<std::string>& stops = ListStopOps();
    if (last == nullptr) {
        refusals->push_back("the script holds no instruction" + std::string(kDamaged));
    } else if (readable(*last) &&
               std::find(stops.begin(), stops.end(), last->name) == stops.end()) {
        refuse(*last, last->name + " ends the script, and the game would go on past its end" +
                          kDamaged + " (end it with " + JoinWords(stops, "or") + ")");
    }
    return refusals->empty() ? 1 : 0;
}

} // namespace kit
