// Screen effects: shake, waves and flashes.
//
// Not built yet: only the shake record's type and repetition count, which the
// script's wait gate reads, exist.
#pragma once

#include <cstdint>

struct ShakeState {
    int32_t type;  // 0 off, 1 shake, 2 and 3 waves, 4 negative flash
    int32_t count; // repetitions left
};
extern ShakeState gShake;
