// Game saves.
//
// Not built yet: SaveGame and LoadGame are placeholders that save and load
// nothing and report failure.
#pragma once

#include <cstdint>

constexpr int32_t QUICK_SAVE_SLOT = 99;

int SaveGame(int32_t slot, int32_t isAuto);
int LoadGame(int32_t slot, int32_t isAuto);
