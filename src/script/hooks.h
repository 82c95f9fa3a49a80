// What the script's instructions ask of the game above it: its screens, its
// saves, auto mode, the save lock, the chapter title and the cursor kind. The
// script never calls the game: the game connects these at set-up
// (SetScriptHooks). The setter puts a no-op (nothing done, 0 answered) in
// every entry left empty, so the instructions call each entry without testing
// it.
#pragma once

#include <cstdint>

struct ScriptHooks {
    // 1 while the save, load or settings screen or the yes/no dialog is open.
    int32_t (*isScreenOpen)() = nullptr;
    // Opens the save (save 1) or load screen; resetHover with the mouse
    // driving; fromScript when the screen returns to the script by itself.
    void (*openSaveLoad)(int32_t save, int32_t resetHover, int32_t fromScript) = nullptr;
    void (*openCfgScreen)() = nullptr;
    // Saves into the quick-save slot with the game screen's thumbnail, unless
    // saving is locked.
    void (*quickSave)() = nullptr;
    // Loads the quick save, when there is one.
    void (*quickLoad)() = nullptr;
    void (*setSaveLock)(int32_t lock) = nullptr;
    // Asks for an auto save at the end of the frame.
    void (*requestAutoSave)() = nullptr;
    // Replaces the chapter title (at most CHAPTER_TITLE_SIZE - 1 bytes).
    void (*setChapterTitle)(const char* title) = nullptr;
    void (*setCursorKind)(int32_t kind) = nullptr;
    // Auto mode: on, off (cleared whole), timing a completed wait or message,
    // and waiting for a new message of lengthUnits bytes.
    void (*startAutoMode)() = nullptr;
    void (*stopAutoMode)() = nullptr;
    void (*armAutoMode)() = nullptr;
    void (*disarmAutoMode)(int32_t lengthUnits) = nullptr;
    // The clickable-region table: loads the table file from CHIP.ARC (1 or
    // 0), frees it, and tells the click result (1 confirmed, -1 cancelled, 0
    // none) and the hovered region id that the input handlers left.
    int32_t (*loadRegionTbl)(const char* file) = nullptr;
    void (*freeRegionTbl)() = nullptr;
    void (*readRegion)(int16_t* clicked, int16_t* hover) = nullptr;
};
extern ScriptHooks gScriptHooks;

// Replaces the hooks (all of them; pass {} to disconnect), each empty entry
// by its no-op.
void SetScriptHooks(const ScriptHooks& hooks);
