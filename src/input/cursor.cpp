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
