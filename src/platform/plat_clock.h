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

// A date and time of day, as a calendar shows it.
struct PlatDateTime {
    int32_t year;   // e.g. 2026
    int32_t month;  // 1..12
    int32_t day;    // 1..31
    int32_t hour;   // 0..23
    int32_t minute; // 0..59
    int32_t second; // 0..60
};
// Converts calendar seconds (Unix) into the local date and time (headless: in
// UTC, so that what a test shows does not depend on the machine's zone). A
// time the system cannot convert gives all fields 0.
void PlatToLocalTime(int64_t seconds, PlatDateTime* out);
