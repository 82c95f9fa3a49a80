// Full-text mode.
//
// Not built yet: only the pending-switch flag that the script's wait gate reads exists.
#pragma once

#include <cstdint>

struct FullTextState {
    int32_t on;         // full-text mode on
    int32_t switchFade; // the pending window fade belongs to the mode being left
};
extern FullTextState gFullText;
