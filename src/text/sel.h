// The choice panel.
//
// Not built yet: only the active flag that the script's wait gate reads exists.
#pragma once

#include <cstdint>

struct SelState {
    int32_t active; // a choice list is shown
};
extern SelState gSel;
