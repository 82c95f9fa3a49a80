// Clock and sleeping.
#pragma once

#include <cstdint>

// Milliseconds of a monotonic clock, wrapping at 2^32 like the multimedia
// clock the engine was built around. Headless: a virtual clock that starts at
// TESSIVON_CLOCK (default 10000000) and only moves while the program sleeps.
uint32_t PlatGetTime();
// Gives up the processor for ms milliseconds (headless: advances the virtual
// clock by exactly ms and returns at once).
void PlatSleep(uint32_t ms);
// Calendar time in Unix seconds (headless: TESSIVON_TIME, default 1767225600,
// plus the virtual time elapsed since start).
int64_t PlatGetCalendarTime();
