#include "game/region.h"

#include <cstdio>
#include <cstdlib>

#include "base/not_built.h"

RegionTbl gRegion;

// Not built yet: the table is not read; only the file name is kept.
int LoadRegionTbl(const char* file, const char* /*archive*/) {
    NOT_BUILT_YET();
    FreeRegionTbl();
    snprintf(gRegion.file, sizeof gRegion.file, "%s", file);
    return 0;
}

void FreeRegionTbl() {
    free(gRegion.maskRaw);
    gRegion = {};
}

// Not built yet: no table is ever active, so the hover stays.
int16_t MoveRegionUp() {
    NOT_BUILT_YET();
    return gRegion.hover;
}

int16_t MoveRegionDown() {
    NOT_BUILT_YET();
    return gRegion.hover;
}

int16_t MoveRegionLeft() {
    NOT_BUILT_YET();
    return gRegion.hover;
}

int16_t MoveRegionRight() {
    NOT_BUILT_YET();
    return gRegion.hover;
}

int16_t GetRegionAt(int32_t /*x*/, int32_t /*y*/) {
    NOT_BUILT_YET();
    return 0;
}
