// The process-wide random generator: seeded once at game set-up with the
// calendar time, each draw a step of a linear congruential generator.
#pragma once

#include <cstdint>

void SeedRandom(uint32_t seed);
// The next number, 0..32767.
int32_t NextRandom();
