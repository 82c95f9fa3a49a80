/*
 * Steps one shared state word per draw and returns bits 16..30 of it.
 */
#include "base/random.h"

namespace {
uint32_t gRandomState = 1;
}

void SeedRandom(uint32_t seed) {
    gRandomState = seed;
}

int32_t NextRandom() {
    gRandomState = gRandomState * 214013u + 2531011u;
    return static_cast<int32_t>((gRandomState >> 16) & 0x7FFF);
}
