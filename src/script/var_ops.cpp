/*
 * Applies one variable operation through the base variable accessors, computing in 32 bits and
 * wrapping the result back to 16 bits.
 */
#include "script/var_ops.h"

#include "base/random.h"
#include "base/vars.h"

namespace {

// Keeps the low 16 bits as two's complement: 32767 + 1 = 32768 becomes -32768.
int16_t Wrap16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

} // namespace

void ApplyVarOp(int32_t op, int32_t target, int16_t v) {
    if (target < 0 || target >= SCRIPT_VAR_COUNT) {
        return;
    }
    int16_t var = GetScriptVar(target);
    switch (op) {
    case VAR_OP_SET:
        SetScriptVar(target, v);
        break;
    case VAR_OP_ADD:
        SetScriptVar(target, Wrap16(int32_t{var} + v));
        break;
    case VAR_OP_SUB:
        SetScriptVar(target, Wrap16(int32_t{var} - v));
        break;
    case VAR_OP_INDIRECT:
        // Here the value is an index; one outside the variables leaves the target unchanged.
        if (v >= 0 && v < SCRIPT_VAR_COUNT) {
            SetScriptVar(target, GetScriptVar(v));
        }
        break;
    case VAR_OP_REM:
        // Computed in 32 bits, so -32768 remainder -1 is 0 rather than a trap.
        if (v != 0) {
            SetScriptVar(target, Wrap16(int32_t{var} % v));
        }
        break;
    case VAR_OP_RANDOM:
        if (v != 0) {
            // A zero value would divide by zero, so the variable stays as it is.
            SetScriptVar(target, Wrap16(NextRandom() % v));
        }
        break;
    default:
        break;
    }
}
