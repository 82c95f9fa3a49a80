// Input dispatch: chooses the input mode and calls the game's input handlers.
//
// Not built yet: DispatchInput is a placeholder that routes nothing.
#pragma once

#include <cstdint>

#include "input/input.h"
#include "base/wnd_handle.h"

void DispatchInput(const InputSnapshot* keys, const MouseSnapshot* mouse, const InputSnapshot* pad,
                   uint32_t now, WndHandle window);
