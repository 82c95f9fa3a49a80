// The game cursor.
//
// Not built yet: drawing the game cursor. ShowSysCursor and DrawGameCursor are
// placeholders that only keep the ownership fields.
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
void ShowSysCursor(int32_t show);
void DrawGameCursor(WndHandle window);
// Glides the cursor from where it is to (x, y) over durationMs.
// Placeholder until the game cursor is built: nothing moves.
void StartCursorMove(int32_t x, int32_t y, uint32_t durationMs);
