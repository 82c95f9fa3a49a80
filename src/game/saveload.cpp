#include "game/saveload.h"

#include <cstdio>

#include "base/not_built.h"
#include "game/sysfile.h"
#include "platform/plat_file.h"

SaveLoadScreen gSaveLoad;

std::string GetSaveFilePath(int32_t slot, int32_t isAuto) {
    char name[16];
    snprintf(name, sizeof name, isAuto ? "asave%1d" : "save%02d", static_cast<int>(slot));
    return GetSaveDir() + '\\' + name;
}

int IsSaveExist(int32_t slot, int32_t isAuto) {
    uint32_t size = 0;
    return PlatFindFile(GetSaveFilePath(slot, isAuto).c_str(), &size) ? 1 : 0;
}

// Not built yet: reading the files' write times; no save is found.
int32_t FindNewestSave(int32_t /*isAuto*/) {
    NOT_BUILT_YET();
    return -1;
}
