#include "game/region.h"

#include <cstdio>
#include <cstdlib>

RegionTbl gRegion;

int LoadRegionTbl(const char* file, const char* /*archive*/) {
    FreeRegionTbl();
    snprintf(gRegion.file, sizeof gRegion.file, "%s", file);
    return 0;
}

void FreeRegionTbl() {
    free(gRegion.maskRaw);
    gRegion = {};
}
