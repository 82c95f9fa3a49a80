#include "input/cursor.h"

GameCursor gCursor;

void SetCursorOwned(int32_t owned) {
    gCursor.owned = owned;
}

// Placeholders until the game cursor is built.
void ShowSysCursor(int32_t /*show*/) {}

void DrawGameCursor(WndHandle /*window*/) {}

void StartCursorMove(int32_t /*x*/, int32_t /*y*/, uint32_t /*durationMs*/) {}
