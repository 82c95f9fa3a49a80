// The overlay picture and the small screen.
//
// Not built yet: only the small screen's move and scroll flags, which the
// script's wait gate reads, exist.
#pragma once

#include <cstdint>

struct SmallScreenState {
    uint32_t moving;    // a timed move of the small screen runs
    uint32_t scrolling; // a timed scroll of its window runs
};
extern SmallScreenState gSmallScreen;
