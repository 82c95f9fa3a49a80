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

// Not built yet: the screen is never loaded.
int32_t IsSaveLoadLoaded() {
    NOT_BUILT_YET();
    return 0;
}

int32_t MoveSaveLoadCursorUp() {
    NOT_BUILT_YET();
    return 0;
}

int32_t MoveSaveLoadCursorDown() {
    NOT_BUILT_YET();
    return 0;
}

int32_t MoveSaveLoadCursorLeft() {
    NOT_BUILT_YET();
    return 0;
}

int32_t MoveSaveLoadCursorRight() {
    NOT_BUILT_YET();
    return 0;
}

void SetSaveLoadHover(int32_t /*item*/) {
    NOT_BUILT_YET();
}

int32_t HitTestSaveLoad(int32_t /*x*/, int32_t /*y*/) {
    NOT_BUILT_YET();
    return 0;
}

void RunSaveLoadItem(WndHandle /*window*/, int32_t /*byMouse*/) {
    NOT_BUILT_YET();
}
