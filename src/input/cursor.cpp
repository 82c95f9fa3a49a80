#include "input/cursor.h"

#include "base/not_built.h"

GameCursor gCursor;

void SetCursorOwned(int32_t owned) {
    gCursor.owned = owned;
}

// Not built yet: the system cursor stays as it is.
void ShowSysCursor(int32_t /*show*/) {
    NOT_BUILT_YET();
}

// Not built yet: the game cursor is not drawn.
void DrawGameCursor(WndHandle /*window*/) {
    NOT_BUILT_YET();
}

// Not built yet: the cursor does not move.
void StartCursorMove(int32_t /*x*/, int32_t /*y*/, uint32_t /*durationMs*/) {
    NOT_BUILT_YET();
}

// Not built yet: there is no glide to go back from.
void StartCursorMoveBack(uint32_t /*durationMs*/) {
    NOT_BUILT_YET();
}

// Not built yet: no glide runs.
void UpdateCursorMove(uint32_t /*now*/, WndHandle /*window*/) {
    NOT_BUILT_YET();
}

int32_t IsCursorGliding() {
    return 0;
}

void CancelCursorMove() {}

void SetGameCursorPos(int32_t x, int32_t y) {
    gCursor.x = x;
    gCursor.y = y;
}
