// The game's input handlers: each frame's keys, pad buttons, clicks, pointer
// moves and wheel steps go to whatever is on top (a dialog, a full-screen
// screen, the popup menu) or, with nothing open, to the clickable regions,
// the choices, the message window's buttons, the message itself, skipping,
// auto mode and movies. They only set state and call the screens' entry
// points; the frame update draws.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"
#include "input/input.h"

// The keys and the pad, every frame in both input modes. It also ends the
// backlog screen's wheel run in a frame whose mouse snapshot (view::gMouseInput)
// has no wheel motion while that screen is open.
void OnKeyInput(WndHandle window, uint32_t now, const InputSnapshot* keys,
                const InputSnapshot* pad);
// The pointer at (x, y) on the game screen with this frame's wheel motion;
// mouse mode only.
void OnMouseMove(int32_t x, int32_t y, int32_t wheel);
// The primary, secondary and middle buttons newly pressed in this frame (in
// that order when several were).
void OnLeftClick(WndHandle window, int32_t x, int32_t y);
void OnRightClick();
void OnMiddleClick();
// No button newly pressed in this frame.
void OnNoButton();
