/*
 * Loads a region table and answers which region the pointer is over and where the pad or keys move
 * the selection. The table file gives a value, the name of a mask map, one script-variable index
 * for each region id, and a grid of ids. The mask maps pixels to ids for GetRegionAt. The grid
 * orders ids for the MoveRegion functions. An id counts only while its script variable is nonzero.
 * Everything lives in gRegion, which LoadRegionTbl fills only after every read has succeeded.
 */
#include "game/region.h"
#include "game/game_blocks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/arc.h"
#include "base/bytes.h"
#include "base/cfg.h"
#include "base/consts.h"
#include "base/vars.h"
#include "gfx/loaders.h"
#include "gfx/qip.h"
#include "platform/plat_file.h"

RegionTbl gRegion;
const RegionTbl& view::gRegion = ::gRegion;

namespace {

// These are the file's byte offsets: a little-endian value at 0, the map name at 4, the four-byte
// variable indexes at 13, and the grid at 1033.
constexpr uint32_t kTblImageAt = 4;
constexpr uint32_t kTblVarsAt = 13;
constexpr uint32_t kTblGridAt = 1033;

// The whole table file, bounded by its entry. 0 when it cannot be opened or
// is shorter than a table (noted as damaged, as a failed open is noted by
// the opener).
int ReadTblFile(const char* file, const char* archive, uint8_t* out) {
    FILE* fp = nullptr;
    uint32_t size = REGION_TBL_SIZE;
    if (archive != nullptr && archive[0] != '\0') {
        // For an archive entry, size becomes the entry's size. A plain file keeps REGION_TBL_SIZE,
        // so only fread decides whether it is long enough.
        fp = OpenArcEntry(GetInstallType() != 0, file, archive, &size);
    } else {
        fp = PlatOpenFile(file, "rb");
    }
    if (fp == nullptr) {
        return 0;
    }
    int ok = size >= REGION_TBL_SIZE && fread(out, 1, REGION_TBL_SIZE, fp) == REGION_TBL_SIZE;
    fclose(fp);
    if (!ok) {
        NoteQipFault(archive, file, "it is shorter than a region table");
    }
    return ok;
}

int IsEnabledId(uint32_t id) {
    // Ids run from 1 to REGION_ID_COUNT, and 0 means no region. For example, id 3 is enabled when
    // the variable named by varIndex[2] is nonzero.
    if (id == 0 || id > static_cast<uint32_t>(REGION_ID_COUNT)) {
        return 0;
    }
    uint32_t var = gRegion.varIndex[id - 1];
    return var < static_cast<uint32_t>(SCRIPT_VAR_COUNT) && view::gScriptVars.v[var] != 0;
}

int IsEnabledCell(int32_t col, int32_t row) {
    // The grid is indexed row first.
    return IsEnabledId(gRegion.grid[row][col]);
}

int16_t Select(int32_t col, int32_t row) {
    gRegion.col = col;
    gRegion.row = row;
    return gRegion.grid[row][col];
}

// Nothing found: the selection stays, and its cell's id is the result.
int16_t StaySelected() {
    int32_t col = gRegion.col;
    int32_t row = gRegion.row;
    // An out-of-range selection yields 0 instead of reading outside the grid.
    if (col < 0 || col >= REGION_GRID_COLS || row < 0 || row >= REGION_GRID_ROWS) {
        return 0;
    }
    return gRegion.grid[row][col];
}

// The first enabled cell of a row, scanning from column first by step
// (+1 or -1); -1 when none.
int32_t FindInRow(int32_t row, int32_t first, int32_t step) {
    for (int32_t c = first; c >= 0 && c < REGION_GRID_COLS; c += step) {
        if (IsEnabledCell(c, row)) {
            return c;
        }
    }
    return -1;
}

// Rows from first by rowStep, each scanned from colFirst by colStep: the
// first enabled cell becomes the selection. 1 when one was found.
int FindInRows(int32_t first, int32_t rowStep, int32_t colFirst, int32_t colStep, int16_t* id) {
    // The first row with an enabled cell wins, so the scan directions decide which cell is picked.
    for (int32_t r = first; r >= 0 && r < REGION_GRID_ROWS; r += rowStep) {
        int32_t c = FindInRow(r, colFirst, colStep);
        if (c >= 0) {
            *id = Select(c, r);
            return 1;
        }
    }
    return 0;
}

int SelectionIsValid() {
    return gRegion.col >= 0 && gRegion.col < REGION_GRID_COLS && gRegion.row >= 0 &&
           gRegion.row < REGION_GRID_ROWS;
}

} // namespace

int LoadRegionTbl(const char* file, const char* archive) {
    if (gRegion.active) {
        FreeRegionTbl();
    }
    // After this point any early return leaves the table inactive with no mask, though the file
    // name copied below stays recorded.
    free(gRegion.mask);
    gRegion.mask = nullptr;
    gRegion.active = 0;
    memset(gRegion.file, 0, sizeof gRegion.file);
    // A name must fit with its terminating zero, which the memset supplies.
    if (strlen(file) >= sizeof gRegion.file) {
        return 0;
    }
    memcpy(gRegion.file, file, strlen(file));
    uint8_t bytes[REGION_TBL_SIZE];
    if (!ReadTblFile(file, archive, bytes)) {
        return 0;
    }
    const char* image = reinterpret_cast<const char*>(bytes + kTblImageAt);
    // The name must end within its field before it is used to form the map's name.
    if (memchr(image, '\0', REGION_IMAGE_SIZE) == nullptr) {
        NoteQipFault(archive, file, "its region map's name has no end");
        return 0;
    }
    uint32_t varIndex[REGION_ID_COUNT];
    for (int32_t k = 0; k < REGION_ID_COUNT; ++k) {
        varIndex[k] = ReadLe32(bytes + kTblVarsAt + 4 * k);
        // Every index is checked here, so a loaded table never names a variable past the last.
        if (varIndex[k] >= static_cast<uint32_t>(SCRIPT_VAR_COUNT)) {
            NoteQipFault(archive, file, "it names a script variable past the last");
            return 0;
        }
    }
    char mapName[REGION_IMAGE_SIZE + 8];
    // The map's name is at most eight characters of the image name followed by ".msk".
    snprintf(mapName, sizeof mapName, "%.8s.msk", image);
    QipEntry entry{};
    uint32_t bpp = 0;
    if (!ReadQipEntry(archive, mapName, 1, &entry, &bpp)) {
        return 0;
    }
    uint8_t* mask = nullptr;
    // The map is read at the size its entry gives, and only at that size.
    if (!LoadPictureMask(1, mapName, CHIP_ARCHIVE, entry.width, entry.height, &mask)) {
        return 0;
    }
    // gRegion is written only here, after every read has passed, so a failed load never leaves a
    // half-filled table.
    gRegion.value = ReadLe32(bytes);
    memcpy(gRegion.varIndex, varIndex, sizeof varIndex);
    memcpy(gRegion.grid, bytes + kTblGridAt, sizeof gRegion.grid);
    gRegion.maskWidth = entry.width;
    gRegion.maskHeight = entry.height;
    gRegion.mask = mask;
    gRegion.active = 1;
    return 1;
}

void FreeRegionTbl() {
    free(gRegion.mask);
    // The reset also zeroes the hover, the click state and the selection.
    gRegion = {};
}

int16_t SelectFirstRegion() {
    int16_t id = 0;
    // The search goes row by row from the top-left. If nothing is enabled, the selection goes to
    // (0, 0) and the result is 0.
    if (FindInRows(0, 1, 0, 1, &id)) {
        return id;
    }
    gRegion.col = 0;
    gRegion.row = 0;
    return 0;
}

int16_t MoveRegionUp() {
    // With nothing hovered or the selection off the grid, each move restarts at the first enabled
    // region.
    if (gRegion.hover == 0 || !SelectionIsValid()) {
        return SelectFirstRegion();
    }
    int32_t col = gRegion.col;
    // The move first goes straight up in the same column. From row 3, column 2, it checks rows 2,
    // 1 and 0 of column 2, then scans each row above from right to left.
    for (int32_t r = gRegion.row - 1; r >= 0; --r) {
        if (IsEnabledCell(col, r)) {
            return Select(col, r);
        }
    }
    int16_t id = 0;
    if (FindInRows(gRegion.row - 1, -1, REGION_GRID_COLS - 1, -1, &id)) {
        return id;
    }
    return StaySelected();
}

int16_t MoveRegionDown() {
    if (gRegion.hover == 0 || !SelectionIsValid()) {
        return SelectFirstRegion();
    }
    int32_t col = gRegion.col;
    for (int32_t r = gRegion.row + 1; r < REGION_GRID_ROWS; ++r) {
        if (IsEnabledCell(col, r)) {
            return Select(col, r);
        }
    }
    int16_t id = 0;
    // If the same column has nothing below, the rows below are scanned from the left.
    if (FindInRows(gRegion.row + 1, 1, 0, 1, &id)) {
        return id;
    }
    return StaySelected();
}

int16_t MoveRegionLeft() {
    if (gRegion.hover == 0 || !SelectionIsValid()) {
        return SelectFirstRegion();
    }
    // The move first searches leftward in the same row, then the rows above, then the rows below,
    // each from column 0.
    int32_t c = FindInRow(gRegion.row, gRegion.col - 1, -1);
    if (c >= 0) {
        return Select(c, gRegion.row);
    }
    int16_t id = 0;
    if (FindInRows(gRegion.row - 1, -1, 0, 1, &id) || FindInRows(gRegion.row + 1, 1, 0, 1, &id)) {
        return id;
    }
    return StaySelected();
}

int16_t MoveRegionRight() {
    if (gRegion.hover == 0 || !SelectionIsValid()) {
        return SelectFirstRegion();
    }
    // The move first searches rightward in the same row, then the rows below, then the rows above,
    // each from the last column.
    int32_t c = FindInRow(gRegion.row, gRegion.col + 1, 1);
    if (c >= 0) {
        return Select(c, gRegion.row);
    }
    int16_t id = 0;
    if (FindInRows(gRegion.row + 1, 1, REGION_GRID_COLS - 1, -1, &id) ||
        FindInRows(gRegion.row - 1, -1, REGION_GRID_COLS - 1, -1, &id)) {
        return id;
    }
    return StaySelected();
}

int16_t GetRegionAt(int32_t x, int32_t y) {
    // With no table loaded, or the point outside the map, the result is 0.
    if (gRegion.mask == nullptr || x < 0 || y < 0 ||
        static_cast<uint32_t>(x) >= gRegion.maskWidth ||
        static_cast<uint32_t>(y) >= gRegion.maskHeight) {
        return 0;
    }
    // The map has one byte per pixel, row by row, so with a width of 640 the point (10, 2) reads
    // byte 1290. A disabled id reads as 0.
    uint8_t id = gRegion.mask[static_cast<size_t>(y) * gRegion.maskWidth + x];
    return IsEnabledId(id) ? id : 0;
}
