// The save/load screen's pointer and keyboard: the hit mask under the
// pointer and the cursor's moves over the navigation grid.
#include "game/saveload.h"
#include "game/screens.h"
#include "game/game_blocks.h"

namespace {

int32_t GridAt(int32_t row, int32_t col) {
    int32_t mode = gSaveLoad.mode == SAVELOAD_LOAD ? 1 : 0;
    return kSaveLoadGrid[mode][row][col];
}

// An item the cursor may take: not empty, not the tab of the page shown, and
// not the switch button while the script opened the screen.
bool IsAcceptable(int32_t id) {
    return id != 0 && id != SAVELOAD_ITEM_TAB + gSaveLoad.page &&
           !(id == SAVELOAD_ITEM_SWITCH && gScreens.fromScript);
}

// Puts the cursor on the cell that holds the hovered item, so that a move
// starts from what the player sees (the pointer or a page switch may have
// moved the hover). Leaves it where it is when no cell holds it.
void FollowHover() {
    if (GridAt(gSaveLoad.cursorRow, gSaveLoad.cursorCol) == gSaveLoad.hover) {
        return;
    }
    for (int32_t r = 0; r < SAVELOAD_GRID_ROWS; ++r) {
        for (int32_t c = 0; c < SAVELOAD_GRID_COLS; ++c) {
            if (GridAt(r, c) == gSaveLoad.hover) {
                gSaveLoad.cursorRow = r;
                gSaveLoad.cursorCol = c;
                return;
            }
        }
    }
}

int32_t Take(int32_t row, int32_t col) {
    gSaveLoad.cursorRow = row;
    gSaveLoad.cursorCol = col;
    return GridAt(row, col);
}

int32_t Stay() {
    return GridAt(gSaveLoad.cursorRow, gSaveLoad.cursorCol);
}

// Scans rows from `from` in steps of dr (while inside the grid), each row's
// columns from 0 up (leftFirst) or from 15 down; takes the first acceptable.
int32_t ScanRows(int32_t from, int32_t dr, bool leftFirst, int32_t* found) {
    for (int32_t r = from; r >= 0 && r < SAVELOAD_GRID_ROWS; r += dr) {
        for (int32_t i = 0; i < SAVELOAD_GRID_COLS; ++i) {
            int32_t c = leftFirst ? i : SAVELOAD_GRID_COLS - 1 - i;
            if (IsAcceptable(GridAt(r, c))) {
                *found = 1;
                return Take(r, c);
            }
        }
    }
    *found = 0;
    return 0;
}

} // namespace

// Both modes: rows 0..3 the save rows in column 0; row 4 the tabs of pages
// 0..5; row 5 the tabs of pages 6..10, the switch button (column 6) and
// close (column 7). The other rows are empty.
const uint8_t kSaveLoadGrid[2][SAVELOAD_GRID_ROWS][SAVELOAD_GRID_COLS] = {
    {{1}, {2}, {3}, {4}, {5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15, 0, 16, 17}},
    {{1}, {2}, {3}, {4}, {5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15, 0, 16, 17}},
};

int32_t IsSaveLoadLoaded() {
    return gSaveLoad.loaded;
}

int32_t HitTestSaveLoad(int32_t x, int32_t y) {
    if (!gSaveLoad.loaded || gSaveLoad.hitMask == nullptr || gSaveLoad.partCount < 1 || x < 0 ||
        y < 0) {
        return 0;
    }
    const QipEntry& base = gSaveLoad.parts[0];
    if (uint32_t(x) >= base.width || uint32_t(y) >= base.height || x >= gSaveLoad.hitMaskW ||
        y >= gSaveLoad.hitMaskH) {
        return 0;
    }
    int32_t id = gSaveLoad.hitMask[size_t(y) * size_t(gSaveLoad.hitMaskW) + size_t(x)];
    if (id == SAVELOAD_ITEM_SWITCH && gScreens.fromScript) {
        return 0;
    }
    return id;
}

int32_t HomeSaveLoadCursor() {
    for (int32_t r = 0; r < SAVELOAD_GRID_ROWS; ++r) {
        for (int32_t c = 0; c < SAVELOAD_GRID_COLS; ++c) {
            if (GridAt(r, c) != 0) {
                return Take(r, c);
            }
        }
    }
    return Take(0, 0);
}

int32_t MoveSaveLoadCursorUp() {
    if (gSaveLoad.hover == 0) {
        return HomeSaveLoadCursor();
    }
    FollowHover();
    int32_t row = gSaveLoad.cursorRow;
    int32_t col = gSaveLoad.cursorCol;
    if (row == 0) {
        return Stay();
    }
    for (int32_t r = row - 1; r >= 0; --r) {
        if (IsAcceptable(GridAt(r, col))) {
            return Take(r, col);
        }
    }
    int32_t found = 0;
    int32_t id = ScanRows(row - 1, -1, false, &found);
    return found ? id : Stay();
}

int32_t MoveSaveLoadCursorLeft() {
    if (gSaveLoad.hover == 0) {
        return HomeSaveLoadCursor();
    }
    FollowHover();
    int32_t row = gSaveLoad.cursorRow;
    int32_t col = gSaveLoad.cursorCol;
    for (int32_t c = col - 1; c >= 0; --c) {
        if (IsAcceptable(GridAt(row, c))) {
            return Take(row, c);
        }
    }
    int32_t found = 0;
    int32_t id = ScanRows(row - 1, -1, true, &found);
    return found ? id : Stay();
}

int32_t MoveSaveLoadCursorDown() {
    if (gSaveLoad.hover == 0) {
        return HomeSaveLoadCursor();
    }
    FollowHover();
    int32_t row = gSaveLoad.cursorRow;
    int32_t col = gSaveLoad.cursorCol;
    if (row == SAVELOAD_GRID_ROWS - 1) {
        return Stay();
    }
    for (int32_t r = row + 1; r < SAVELOAD_GRID_ROWS; ++r) {
        if (IsAcceptable(GridAt(r, col))) {
            return Take(r, col);
        }
    }
    int32_t found = 0;
    int32_t id = ScanRows(row + 1, 1, true, &found);
    return found ? id : Stay();
}

int32_t MoveSaveLoadCursorRight() {
    if (gSaveLoad.hover == 0) {
        return HomeSaveLoadCursor();
    }
    FollowHover();
    int32_t row = gSaveLoad.cursorRow;
    int32_t col = gSaveLoad.cursorCol;
    if (col < SAVELOAD_GRID_COLS - 1) {
        for (int32_t c = col + 1; c < SAVELOAD_GRID_COLS; ++c) {
            if (IsAcceptable(GridAt(row, c))) {
                return Take(row, c);
            }
        }
    }
    if (row == SAVELOAD_GRID_ROWS - 1) {
        return Stay();
    }
    int32_t found = 0;
    int32_t id = ScanRows(row + 1, 1, false, &found);
    return found ? id : Stay();
}

void SetSaveLoadHover(int32_t item) {
    if (item != gSaveLoad.hover) {
        gSaveLoad.hover = item;
        gScreens.screenRedraw = 1;
    }
}
