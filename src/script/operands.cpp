#include <cstring>

#include "script/opcodes.h"
#include "script/script.h"
#include "script/script_blocks.h"

namespace {

// 1 when n more bytes from r.pos lie inside the script; marks r damaged otherwise.
bool Take(OperandReader& r, uint32_t n) {
    if (r.damaged || gScript.buffer == nullptr || r.pos > gScript.size ||
        gScript.size - r.pos < n) {
        r.damaged = 1;
        return false;
    }
    return true;
}

uint32_t ReadLe(OperandReader& r, uint32_t n) {
    if (!Take(r, n)) {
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
    return OperandReader{gScript.pc + 1, 0};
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
    if (!Take(r, 1)) {
        return kEmpty;
    }
    const uint8_t* start = gScript.buffer + r.pos;
    const void* nul = memchr(start, 0, gScript.size - r.pos);
    if (nul == nullptr) {
        r.damaged = 1;
        return kEmpty;
    }
    r.pos += static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - start) + 1;
    return reinterpret_cast<const char*>(start);
}

void SkipTrailingByte(OperandReader& r) {
    ReadLe(r, 1);
}

int16_t ReadVarIndex(OperandReader& r) {
    int16_t index = ReadS16(r);
    if (index < 0 || index >= SCRIPT_VAR_COUNT) {
        r.damaged = 1;
        return 0;
    }
    return index;
}

void CheckTarget(OperandReader& r, uint64_t target) {
    if (target >= gScript.size) {
        r.damaged = 1;
    }
}

int FinishOperands(const OperandReader& r, const ScriptCtx& ctx) {
    if (!r.damaged) {
        return 1;
    }
    ReportDamagedScript(ctx.window);
    return 0;
}

OpResult CompleteOp(const OperandReader& r, const ScriptCtx& ctx, OpResult result) {
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScript.pc = r.pos;
    return result;
}
