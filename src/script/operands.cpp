/*
 * Implements the bounded operand reader. Each Read* call goes through ReadLe, which asks Take
 * whether n bytes remain in gScript.buffer from r.pos, assembles them little-endian and advances
 * pos. A failed read returns 0 and leaves pos where it was. The first fault of a reader is worded
 * by MarkDamaged into a shared buffer, and later faults only keep it damaged. FinishOperands
 * reports that wording through ReportDamagedScript, and CompleteOp then moves gScript.pc to the
 * reader's end, so a handler reads everything first and acts only after that check.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "script/opcodes.h"
#include "script/script.h"
#include "script/script_blocks.h"

namespace {

// Why the reader of the instruction that failed last was marked damaged: the
// words after the instruction's name in the damaged script's line.
constexpr int DAMAGE_WHY_SIZE = 200;
// A reader's first fault overwrites this, so it holds only the latest one and must be reported by
// the same instruction's FinishOperands.
char gDamageWhy[DAMAGE_WHY_SIZE];

// Indexed by r.item - 1: item 2 gives "second".
const char* const kItemOrdinals[] = {"first", "second", "third", "fourth"};

constexpr const char* PAST_END = "runs past the end of the script";

// 1 when n more bytes from r.pos lie inside the script; marks r damaged
// otherwise, saying why.
bool Take(OperandReader& r, uint32_t n, const char* why) {
    // Testing pos > size first keeps size - pos from wrapping in unsigned arithmetic. Example:
    // size 0x20, pos 0x1f, n 2 leaves 1 byte, fewer than 2, so the reader is damaged. Once
    // damaged, every later read fails without touching the buffer.
    if (r.damaged || gScript.buffer == nullptr || r.pos > gScript.size ||
        gScript.size - r.pos < n) {
        MarkDamaged(r, "%s", why);
        return false;
    }
    return true;
}

// Little-endian: bytes 0x34 0x12 with n 2 give 0x1234.
uint32_t ReadLe(OperandReader& r, uint32_t n, const char* why = PAST_END) {
    if (!Take(r, n, why)) {
        return 0;
    }
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; i++) {
        v |= static_cast<uint32_t>(gScript.buffer[r.pos + i]) << (8 * i);
    }
    r.pos += n;
    return v;
}

} // namespace

OperandReader BeginOperands() {
    // Operands start one byte past the opcode. at keeps the opcode's offset for the report, and
    // item 0 makes the wording begin with "it".
    return OperandReader{gScript.pc + 1, 0, gScript.pc, 0};
}

void MarkDamaged(OperandReader& r, const char* format, ...) {
    if (!r.damaged) {
        int n = 0;
        // The prefix is short, so n stays below the buffer size and the vsnprintf room is
        // positive.
        if (r.item >= 1 && r.item <= static_cast<int32_t>(std::size(kItemOrdinals))) {
            n = snprintf(gDamageWhy, sizeof gDamageWhy, "its %s item ", kItemOrdinals[r.item - 1]);
        } else {
            n = snprintf(gDamageWhy, sizeof gDamageWhy, "it ");
        }
        va_list args;
        va_start(args, format);
        vsnprintf(gDamageWhy + n, sizeof gDamageWhy - n, format, args);
        va_end(args);
    }
    r.damaged = 1;
}

void CheckOperandRange(OperandReader& r, int32_t v, int32_t lo, int32_t hi, const char* what) {
    if (v < lo || v > hi) {
        MarkDamaged(r, "has %s %d, outside %d..%d", what, v, lo, hi);
    }
}

int CheckNameLength(OperandReader& r, const char* name, size_t max) {
    // Example: max 9 and a 10-byte name is damaged, while 9 bytes fit.
    size_t n = strlen(name);
    if (n <= max) {
        return 1;
    }
    MarkDamaged(r, "has a name of %zu bytes, more than %zu", n, max);
    return 0;
}

uint8_t ReadU8(OperandReader& r) {
    return static_cast<uint8_t>(ReadLe(r, 1));
}
int8_t ReadS8(OperandReader& r) {
    return static_cast<int8_t>(ReadLe(r, 1));
}
uint16_t ReadU16(OperandReader& r) {
    return static_cast<uint16_t>(ReadLe(r, 2));
}
int16_t ReadS16(OperandReader& r) {
    return static_cast<int16_t>(ReadLe(r, 2));
}
uint32_t ReadU32(OperandReader& r) {
    return ReadLe(r, 4);
}
int32_t ReadS32(OperandReader& r) {
    return static_cast<int32_t>(ReadLe(r, 4));
}

const char* ReadStr(OperandReader& r) {
    static const char kEmpty[] = "";
    constexpr const char* NO_NUL = "has a string that runs past the end of the script";
    // This guarantees at least one byte, so memchr searches a non-empty range. The returned
    // pointer points into gScript.buffer itself.
    if (!Take(r, 1, NO_NUL)) {
        return kEmpty;
    }
    const uint8_t* start = gScript.buffer + r.pos;
    const void* nul = memchr(start, 0, gScript.size - r.pos);
    if (nul == nullptr) {
        MarkDamaged(r, "%s", NO_NUL);
        return kEmpty;
    }
    // Moves past the NUL: "AB" at pos 5 leaves pos at 8.
    r.pos += static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - start) + 1;
    return reinterpret_cast<const char*>(start);
}

void SkipTrailingByte(OperandReader& r) {
    ReadLe(r, 1, "ends past the end of the script (its last byte is missing)");
}

int16_t ReadVarIndex(OperandReader& r) {
    // Read signed, so 0xffff becomes -1 and fails the check. After a failed read the 0 passes, but
    // the reader stays damaged.
    int16_t index = ReadS16(r);
    return CheckVarIndex(r, index) ? index : 0;
}

int CheckVarIndex(OperandReader& r, int32_t index) {
    if (index >= 0 && index < SCRIPT_VAR_COUNT) {
        return 1;
    }
    MarkDamaged(r, "names v%d, outside v0..v%d", index, SCRIPT_VAR_COUNT - 1);
    return 0;
}

// Takes 64 bits so callers can pass pos plus a signed skip without wrapping. A target equal to
// size is outside.
void CheckTarget(OperandReader& r, uint64_t target) {
    if (target >= gScript.size) {
        MarkDamaged(r, "leads to 0x%04llx, outside the script's 0x%04x bytes",
                    static_cast<unsigned long long>(target), gScript.size);
    }
}

int FinishOperands(const OperandReader& r, const ScriptCtx& ctx) {
    if (!r.damaged) {
        return 1;
    }
    ReportDamagedScript(ctx.window, r.at, gDamageWhy);
    return 0;
}

OpResult CompleteOp(const OperandReader& r, const ScriptCtx& ctx, OpResult result) {
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // Only moved after the check, so a damaged instruction leaves pc on its opcode.
    gScript.pc = r.pos;
    return result;
}
