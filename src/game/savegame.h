// Game saves: an optional 128 x 96 thumbnail (a one-image picture file) and
// then every state block of the running game, field by field, little-endian,
// each field at a multiple of its width inside its block (pointers as 4 zero
// bytes). Resources are not stored: a load reloads them by name.
#pragma once

#include <cstdint>

constexpr int32_t QUICK_SAVE_SLOT = 99;
constexpr uint32_t SAVE_STATE_SIZE = 485806; // with the effect record
constexpr uint32_t SAVE_EFFECT_SIZE = 435;
constexpr uint32_t SAVE_THUMB_HEADER_SIZE = 32;
constexpr int32_t SAVE_THUMB_W = 128;
constexpr int32_t SAVE_THUMB_H = 96;

// Writes the save atomically. 1, or 0 when the file could not be written (an
// older file of the slot is then left whole).
int SaveGame(int32_t slot, int32_t isAuto);
// Reads and checks the whole file, then restores the game. 0 when the file is
// missing or damaged (nothing changed; a damaged one is refused with a notice
// box), or when a resource it names cannot be loaded (the state is then
// partly replaced).
int LoadGame(int32_t slot, int32_t isAuto);

// Tells the player in a notice box that a save is damaged and was not loaded.
void ShowSaveDamaged();

// Saves into the quick-save slot with a thumbnail of the game screen as the
// player sees it, unless the script locked saving.
void QuickSave();
// Loads the quick save (when there is none, the game goes on as it was).
void QuickLoad();
