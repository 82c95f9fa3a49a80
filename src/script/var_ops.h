// The variable operations that the script's arithmetic instruction and the
// choice items share.
#pragma once

#include <cstdint>

enum VarOp : int32_t {
    VAR_OP_CLEAR = 0, // clear the game's variables
    VAR_OP_SET = 1,
    VAR_OP_ADD = 2,
    VAR_OP_SUB = 3,
    VAR_OP_INDIRECT = 4, // target = the variable indexed by the value
    VAR_OP_REM = 5,      // target = target remainder value
    VAR_OP_RANDOM = 6,   // target = a random number remainder value
};

// Applies operation op (1..6) to the variable at target with the value v, in
// wrapping 16-bit arithmetic. Other operations, and indexes outside the
// variables, change nothing.
void ApplyVarOp(int32_t op, int32_t target, int16_t v);
