// Input dispatch: chooses the input mode and calls the game's input handlers.
//
// Not built yet: the input handlers; DispatchInput routes nothing meanwhile.
#pragma once

#include <cstdint>

#include "input/input.h"
#include "base/wnd_handle.h"

// Chooses whether the keys and pad or the mouse drive the interface, and hands
// this frame's snapshots to the game's key and mouse handlers.
void DispatchInput(const InputSnapshot* keys, const MouseSnapshot* mouse, const InputSnapshot* pad,
                   uint32_t now, WndHandle window);
