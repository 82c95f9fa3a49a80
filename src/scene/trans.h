// Screen transitions.
//
// Not built yet: only the active flag that the script's wait gate reads
// exists; UpdateTrans is a placeholder.
#pragma once

#include <cstdint>

struct TransState {
    int32_t active; // 1 while a transition runs
};
extern TransState gTrans;

// Draws the transition step of this moment; ends it when its time is up.
void UpdateTrans(uint32_t now);
