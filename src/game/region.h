// Clickable regions: a region map image and a table (".tbl") that says which
// region ids are enabled and how the keyboard moves between them. The script
// loads a table, polls the hovered id and the click result that the input
// handlers leave in the record, and frees it.
#pragma once

#include <cstdint>

constexpr int32_t REGION_FILE_SIZE = 14; // 13 characters and a NUL
constexpr int32_t REGION_ID_COUNT = 255;
constexpr int32_t REGION_GRID_ROWS = 18;
constexpr int32_t REGION_GRID_COLS = 16;
constexpr int32_t REGION_IMAGE_SIZE = 9;   // map name field of the file, with its NUL
constexpr uint32_t REGION_TBL_SIZE = 1321; // bytes of a .tbl file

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
    uint8_t* mask; // 8-byte aligned, maskWidth x maskHeight
    uint8_t grid[REGION_GRID_ROWS][REGION_GRID_COLS];
};
// Read-only view of gRegion (game/game_blocks.h); written only by game/.
namespace view {
extern const RegionTbl& gRegion;
} // namespace view

// Loads the table file (from archive, or a plain path when archive is NULL
// or empty) and its region map (image 1 of the file's map name + ".msk" in
// CHIP.ARC, of the size its entry in archive gives) and activates it; the
// hover, click and selection keep their values. Any table that was active is
// freed first. 0, with the record inactive and holding only the file name,
// when the name does not fit (13 bytes), the file is missing or shorter than
// a table, its map name is not terminated, a variable index is not below
// 3000, or the map cannot be read at its size.
int LoadRegionTbl(const char* file, const char* archive);
// Frees the region map and clears the table.
void FreeRegionTbl();
// Selects the first enabled cell of the keyboard grid, row by row: its id,
// or 0 with the selection at (0, 0) when no cell is enabled.
int16_t SelectFirstRegion();
// The keyboard's moves between regions: the region id hovered after the
// move. With nothing hovered, the first enabled cell; else the nearest
// enabled cell in the direction (the same line first, then the next lines);
// none: the selection stays and its cell's id is returned.
int16_t MoveRegionUp();
int16_t MoveRegionDown();
int16_t MoveRegionLeft();
int16_t MoveRegionRight();
// The enabled region id under the screen point of the map, 0 for none, a
// point outside the map or no map.
int16_t GetRegionAt(int32_t x, int32_t y);
