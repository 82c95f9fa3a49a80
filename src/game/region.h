// Clickable regions: a region map image and a table (".tbl") that says which
// region ids are enabled and how the keyboard moves between them.
//
// Not built yet: all but the state record (zeroed at game set-up, written into
// game saves); the loader only keeps the file name meanwhile.
#pragma once

#include <cstdint>

constexpr int32_t REGION_FILE_SIZE = 14; // 13 characters and a NUL
constexpr int32_t REGION_ID_COUNT = 255;
constexpr int32_t REGION_GRID_ROWS = 18;
constexpr int32_t REGION_GRID_COLS = 16;

// Saved as 1360 bytes.
struct RegionTbl {
    uint32_t active; // a table is loaded
    char file[REGION_FILE_SIZE];
    int16_t clicked; // 1 confirmed, -1 cancelled, 0 none
    int16_t hover;   // region id under the pointer or the keyboard selection
    uint32_t value;  // the file's first word
    uint32_t maskWidth;
    uint32_t maskHeight;
    int32_t col; // keyboard selection, 0..15
    int32_t row; // 0..17
    uint32_t varIndex[REGION_ID_COUNT];
    uint8_t* maskRaw;
    uint8_t* mask; // 8-byte aligned, maskWidth x maskHeight
    uint8_t grid[REGION_GRID_ROWS][REGION_GRID_COLS];
};
extern RegionTbl gRegion;

// Loads the table file from archive and its region map. Not built yet: it
// records the file name and reports failure.
int LoadRegionTbl(const char* file, const char* archive);
// Frees the region map and clears the table.
void FreeRegionTbl();
// The keyboard's moves between regions: the region id hovered after the
// move. Not built yet: the hover stays.
int16_t MoveRegionUp();
int16_t MoveRegionDown();
int16_t MoveRegionLeft();
int16_t MoveRegionRight();
// The enabled region id under the screen point, 0 none. Not built yet: 0.
int16_t GetRegionAt(int32_t x, int32_t y);
