// Input dispatch: chooses the input mode and calls the game's input handlers.
//
// Not built yet: DispatchInput is a placeholder that routes nothing.
#pragma once

#include <cstdint>

#include "shell/input.h"
#include "base/wnd_handle.h"

enum InputMode : int32_t {
    INPUT_MODE_KEYS = 0,
    INPUT_MODE_MOUSE = 1,
};
extern InputMode gInputMode;

void DispatchInput(const InputSnapshot* keys, const MouseSnapshot* mouse, const InputSnapshot* pad,
                   uint32_t now, WndHandle window);
