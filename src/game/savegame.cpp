#include "game/savegame.h"

int SaveGame(int32_t /*slot*/, int32_t /*isAuto*/) {
    return 0;
}

int LoadGame(int32_t /*slot*/, int32_t /*isAuto*/) {
    return 0;
}
