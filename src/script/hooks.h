// What the script's instructions ask of the game above it: its screens, its
// saves, auto mode, the save lock, the chapter title and the cursor kind. The
// script never calls the game: the game connects these at set-up
// (SetScriptHooks). Every entry starts as a no-op (NoHook: nothing done, 0
// answered), so an entry the game leaves out does nothing and the
// instructions call each entry without testing it.
#pragma once

#include <cstdint>

#include "base/no_hook.h"

struct ScriptHooks {
    // 1 while the save, load or settings screen or the yes/no dialog is open.
    int32_t (*isScreenOpen)() = NoHook;
    // Opens the save (save 1) or load screen; resetHover with the mouse
    // driving; fromScript when the screen returns to the script by itself.
    void (*openSaveLoad)(int32_t save, int32_t resetHover, int32_t fromScript) = NoHook;
    void (*openCfgScreen)() = NoHook;
    // Saves into the quick-save slot with the game screen's thumbnail, unless
    // saving is locked.
    void (*quickSave)() = NoHook;
    // Loads the quick save, when there is one and the last quick save of the
    // run was written (after a failed one the file is older than asked for:
    // nothing is loaded and the script goes on).
    void (*quickLoad)() = NoHook;
    void (*setSaveLock)(int32_t lock) = NoHook;
    // Asks for an auto save at the end of the frame.
    void (*requestAutoSave)() = NoHook;
    // Replaces the chapter title (at most CHAPTER_TITLE_SIZE - 1 bytes).
    void (*setChapterTitle)(const char* title) = NoHook;
    void (*setCursorKind)(int32_t kind) = NoHook;
    // Auto mode: on, off (cleared whole), timing a completed wait or message,
    // and waiting for a new message of lengthUnits bytes.
    void (*startAutoMode)() = NoHook;
    void (*stopAutoMode)() = NoHook;
    void (*armAutoMode)() = NoHook;
    void (*disarmAutoMode)(int32_t lengthUnits) = NoHook;
    // The clickable-region table: loads the table file from CHIP.ARC (1 or
    // 0), frees it, and tells the click result (1 confirmed, -1 cancelled, 0
    // none) and the hovered region id that the input handlers left.
    int32_t (*loadRegionTbl)(const char* file) = NoHook;
    void (*freeRegionTbl)() = NoHook;
    void (*readRegion)(int16_t* clicked, int16_t* hover) = NoHook;
};
// Read-only view of gScriptHooks (script/script_blocks.h); written only by script/.
namespace view {
extern const ScriptHooks& gScriptHooks;
} // namespace view

// Replaces the hooks (all of them; pass {} to disconnect: every entry is its
// no-op again).
void SetScriptHooks(const ScriptHooks& hooks);
