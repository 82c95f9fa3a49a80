// Game saves: an optional 128 x 96 thumbnail (a one-image picture file) and
// then every state block of the running game, field by field, little-endian,
// each field at a multiple of its width inside its block (pointers as 4 zero
// bytes). Resources are not stored: a load reloads them by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t QUICK_SAVE_SLOT = 99;
constexpr uint32_t SAVE_STATE_SIZE = 485806; // with the effect record
constexpr uint32_t SAVE_EFFECT_SIZE = 435;
constexpr uint32_t SAVE_THUMB_HEADER_SIZE = 32;
constexpr int32_t SAVE_THUMB_W = 128;
constexpr int32_t SAVE_THUMB_H = 96;
// The largest legal save file: a thumbnail stream can grow past its 36864
// bytes by one flag byte in eight.
constexpr size_t SAVE_FILE_MAX = SAVE_THUMB_HEADER_SIZE + 3u * SAVE_THUMB_W * SAVE_THUMB_H +
                                 3u * SAVE_THUMB_W * SAVE_THUMB_H / 8 + 16 + SAVE_STATE_SIZE;

struct SaveImage;

// What the check of a save file found.
enum SaveFileCheck : int32_t {
    SAVE_FILE_MISSING = 0, // no file (or none that can be read)
    SAVE_FILE_SOUND = 1,   // a whole save that a load takes
    SAVE_FILE_DAMAGED = 2, // there, but a load refuses it
};

// Writes the save atomically. 1, or 0 when the file could not be written (an
// older file of the slot is then left whole), with the file and the reason in
// *why when why is not NULL.
int SaveGame(int32_t slot, int32_t isAuto, std::string* why = nullptr);
// Reads and checks the whole file, then restores the game. 0 when the file is
// missing or damaged (nothing changed; a damaged one is refused with a notice
// box), or when a resource it names cannot be loaded (the state is then
// partly replaced).
int LoadGame(int32_t slot, int32_t isAuto);

// The one check of a save file, made by the load and by the save/load
// screen's rows alike: the thumbnail's header (one 24-bit 128 x 96 image
// whose stream lies inside the file), the state section's size (with or
// without the effect record), every block of it, and the program counter
// inside the script it names. SAVE_FILE_SOUND with image filled and
// *withEffect set, else SAVE_FILE_DAMAGED (image undefined).
int32_t CheckSaveBytes(const uint8_t* data, size_t size, SaveImage* image, int* withEffect);
// Reads the save file at path whole and checks it (CheckSaveBytes):
// SAVE_FILE_MISSING when it cannot be read. A refused save leaves its fault
// noted (base/filefault.h): the script it names, or else the save itself.
int32_t ReadCheckedSave(const char* path, SaveImage* image, int* withEffect);
// Restores the game from a checked image (isAuto: it came from an auto
// save). 1, or 0 when a resource it names cannot be loaded (the state is
// then partly replaced).
int RestoreSave(const SaveImage& image, int withEffect, int32_t isAuto);

// Tells the player in a notice box that a save is damaged and was not loaded,
// after the line of the noted fault (ReportFileFault).
void ShowSaveDamaged();
// Tells the player in a notice box, captioned with the game's title, that a
// save they asked for could not be written.
void ShowSaveFailed();

// Saves into the quick-save slot with a thumbnail of the game screen as the
// player sees it, unless the script locked saving. 1 when written or locked
// (nothing to write); 0 when the file could not be written (the old one is
// whole), with the file and the reason in *why when why is not NULL. Every
// quick save (script, key, button, pad) comes here: the run remembers
// whether the last one that wrote was written (quickSaveFailed).
int WriteQuickSave(std::string* why);
// The script's quick save (WriteQuickSave): a failure prints one line on
// standard error and the game goes on; no box, as the player did not ask.
void QuickSave();
// Loads the quick save (when there is none, the game goes on as it was).
// The player's quick load: the player was told when a quick save failed.
void QuickLoad();
// The script's quick load: as QuickLoad, but while the last quick save of
// the run failed (and none was written since) nothing is loaded and one line
// on standard error says so; the file on disk is left as it is and the game
// goes on.
void QuickLoadByScript();
