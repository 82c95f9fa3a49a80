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
