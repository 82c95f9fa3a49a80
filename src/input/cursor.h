// The game cursor.
//
// Not built yet: showing, drawing and moving the cursor. The functions below
// do nothing meanwhile; only the ownership fields are kept.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"

struct GameCursor {
    int32_t owned; // 1 while the game draws the cursor inside its screen
    int32_t x;
    int32_t y;
};
extern GameCursor gCursor;

// Whether the game draws the cursor inside its screen (1: the mouse is
// acquired and the window active) or leaves it to the system (0).
void SetCursorOwned(int32_t owned);
// Shows (1) or hides (0) the system cursor over the window.
void ShowSysCursor(int32_t show);
// Draws the game cursor into the picture while the game owns it.
void DrawGameCursor(WndHandle window);
// Glides the cursor from where it is to (x, y) over durationMs. Not built
// yet: nothing moves.
void StartCursorMove(int32_t x, int32_t y, uint32_t durationMs);
// Glides the cursor back to where the last glide started, over durationMs.
void StartCursorMoveBack(uint32_t durationMs);
// One step of a running glide at now; moves the system pointer with it.
void UpdateCursorMove(uint32_t now, WndHandle window);
// 1 while a glide runs.
int32_t IsCursorGliding();
// Stops a running glide where it is (a key or pad press).
void CancelCursorMove();
// Records where the pointer is, in game-screen coordinates (may lie outside).
void SetGameCursorPos(int32_t x, int32_t y);
