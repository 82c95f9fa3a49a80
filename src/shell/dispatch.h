// Input dispatch: chooses the input mode and calls the game's input handlers.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"
#include "input/input.h"

// Mouse motion or wheel of more than this many units in one frame switches to
// the mouse mode; less leaves the keys mode on.
constexpr int32_t MOUSE_MODE_THRESHOLD = 2;

// Chooses whether the keys and pad or the mouse drive the interface, and hands
// this frame's snapshots to the game's key and mouse handlers: the keys in
// every frame; in mouse mode, while the game owns the cursor, a running
// cursor glide takes the frame, else the pointer goes to view::gCursor and, inside
// the game screen, to the pointer handler and the click handlers (left, right,
// middle, in that order) or to the handler of a frame without a new press.
void DispatchInput(const InputSnapshot* keys, const MouseSnapshot* mouse, const InputSnapshot* pad,
                   uint32_t now, WndHandle window);

// What DispatchInput calls: the game's input handlers and the cursor's glide.
// Tests route the input to their own functions through it.
struct DispatchTargets {
    void (*onKeyInput)(WndHandle window, uint32_t now, const InputSnapshot* keys,
                       const InputSnapshot* pad);
    void (*onMouseMove)(int32_t x, int32_t y, int32_t wheel);
    void (*onLeftClick)(WndHandle window, int32_t x, int32_t y);
    void (*onRightClick)();
    void (*onMiddleClick)();
    void (*onNoButton)();
    int32_t (*isCursorGliding)();
    void (*cancelCursorMove)();
    void (*updateCursorMove)(uint32_t now, WndHandle window);
};
// Replaces the targets (every one must be set); NULL goes back to the game's
// handlers and the cursor's own glide.
void SetDispatchTargets(const DispatchTargets* targets);
