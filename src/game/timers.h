// Per-frame timers, auto mode and menu pauses.
//
// Not built yet: the timers themselves. UpdateTimers only acts on a close
// request (see yesno.h); ShiftTimers is a placeholder with nothing to shift.
#pragma once

#include <cstdint>

#include "shell/wnd_handle.h"

void UpdateTimers(WndHandle window, uint32_t now);
// Adds ms to every running start time (menu pauses, inactive periods).
void ShiftTimers(uint32_t ms, int32_t withEffects);
