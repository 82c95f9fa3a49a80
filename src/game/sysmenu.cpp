#include "game/sysmenu.h"

#include "base/not_built.h"
#include "game/resident.h"

// Not built yet: the menu never opens.
int32_t IsSysmenuOpen() {
    NOT_BUILT_YET();
    return 0;
}

int32_t IsSysmenuFading() {
    NOT_BUILT_YET();
    return 0;
}

void OpenSysmenu() {
    NOT_BUILT_YET();
}

void CloseSysmenu() {
    NOT_BUILT_YET();
}

int32_t MoveSysmenuUp() {
    NOT_BUILT_YET();
    return 0;
}

int32_t MoveSysmenuDown() {
    NOT_BUILT_YET();
    return 0;
}

void SetSysmenuHover(int32_t /*item*/) {
    NOT_BUILT_YET();
}

int32_t HitTestSysmenu(int32_t /*x*/, int32_t /*y*/) {
    NOT_BUILT_YET();
    return -1;
}

void RunSysmenuItem(WndHandle /*window*/, int32_t /*byMouse*/) {
    NOT_BUILT_YET();
}

void GetSysmenuItemCentre(int32_t item, int32_t* x, int32_t* y) {
    const QipEntry& e = gSysmenu.part[item >= 0 && item < SYSMENU_PART_COUNT ? item : 0];
    *x = SYSMENU_X + static_cast<int32_t>(e.x) + static_cast<int32_t>(e.width) / 2;
    *y = SYSMENU_Y + static_cast<int32_t>(e.y) + static_cast<int32_t>(e.height) / 2;
}
