#include "game/timers.h"

#include "game/yesno.h"

void UpdateTimers(WndHandle window, uint32_t /*now*/) {
    HandleYesnoResult(window);
}

// Placeholder until the timers are built: no start time runs yet.
void ShiftTimers(uint32_t /*ms*/, int32_t /*withEffects*/) {}
