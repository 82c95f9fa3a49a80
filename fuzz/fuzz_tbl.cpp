// A clickable-region table (.tbl) and its region map on any bytes: the first
// 1321 bytes are the table (ZZTBL.tbl of CHIP.ARC), the rest the map ZZMAP.msk
// beside the fixed map "roommap" (16 x 8). A table that loads is asked for
// the region under points in and around its map and walked with the four
// keyboard moves under changing variables; the map is read at its own size
// only (a read past it is an error of AddressSanitizer).
#include <cstring>

#include "base/consts.h"
#include "base/vars.h"
#include "game/region.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "harness.h"
#include "kit/arc.h"
#include "kit/fx.h"

namespace {

kit::Bytes gRoomMap;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::OpenHeadless();
    kit::Bytes ids(16 * 8);
    for (size_t i = 0; i < ids.size(); i++) {
        ids[i] = uint8_t(i % 5);
    }
    gRoomMap = kit::BuildRegionMap(16, 8, ids);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t tblSize = size < kit::kTblSize ? size : kit::kTblSize;
    kit::Bytes tbl(data, data + tblSize);
    kit::Bytes map(data + tblSize, data + size);
    kit::ArcTypeSource tblType{"tbl", {{"ZZTBL", tbl}}};
    kit::ArcTypeSource mskType{"msk", {{"roommap", gRoomMap}, {"ZZMAP", map}}};
    fuzz::WriteWorkFile("CHIP.ARC", kit::BuildArc({tblType, mskType}));
    FreeRegionTbl();
    if (LoadRegionTbl("ZZTBL.tbl", CHIP_ARCHIVE)) {
        if (gRegion.mask == nullptr || gRegion.active != 1) {
            fuzz::Die("a loaded table without its map");
        }
        for (int32_t round = 0; round < 3; round++) {
            for (int32_t v = 0; v < 16; v++) {
                gScriptVars.v[v] = int16_t((v + round) % 3 == 0 ? 0 : 1);
            }
            const int32_t points[][2] = {{0, 0},  {-1, 3},    {5, -1},    {15, 7},
                                         {16, 7}, {799, 599}, {400, 300}, {1 << 20, 2}};
            for (const auto& p : points) {
                int16_t id = GetRegionAt(p[0], p[1]);
                if (id < 0 || id > REGION_ID_COUNT) {
                    fuzz::Die("a region id outside 0..255");
                }
            }
            int16_t (*moves[])() = {MoveRegionUp, MoveRegionRight, MoveRegionDown, MoveRegionLeft};
            for (int32_t i = 0; i < 12; i++) {
                gRegion.hover = moves[(i + round) % 4]();
                if (gRegion.col < 0 || gRegion.col >= REGION_GRID_COLS || gRegion.row < 0 ||
                    gRegion.row >= REGION_GRID_ROWS) {
                    fuzz::Die("the selection left the grid");
                }
            }
        }
    } else if (gRegion.active || gRegion.mask != nullptr) {
        fuzz::Die("a refused table left a map behind");
    }
    FreeRegionTbl();
    memset(&gScriptVars, 0, sizeof gScriptVars);
    return 0;
}
