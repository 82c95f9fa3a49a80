// What the text asks of, or tells, the game above it. The message window's
// buttons show the game's state (dialogs, auto mode, the save lock, the quick
// save), and a message revealed to its end arms the game's auto mode; the text
// never calls the game for these: the game connects the hooks at set-up
// (SetTextHooks). Every entry starts as a no-op (NoHook: nothing done, 0
// answered; no backlog record hovered), so an entry the game leaves out does
// nothing and the text calls each entry without testing it.
#pragma once

#include <cstdint>

#include "base/no_hook.h"

// No line of the backlog screen is hovered (the empty backlog hook).
inline int32_t NoHoveredBlogRecord() {
    return -1;
}

struct TextHooks {
    // A message was revealed to its end: auto mode starts timing it.
    void (*msgCompleted)() = NoHook;
    // The message layer was rebuilt: an open yes/no dialog over it redraws.
    void (*msgRedrawn)() = NoHook;
    int32_t (*isYesnoOpen)() = NoHook;
    int32_t (*isSysmenuOpen)() = NoHook;
    int32_t (*isAutoOn)() = NoHook;
    // The script forbids saving and loading.
    int32_t (*isSaveLocked)() = NoHook;
    // A quick save exists to be loaded.
    int32_t (*hasQuickSave)() = NoHook;
    // The quick-save button is lit (just saved), and puts its light out.
    int32_t (*isQuickSaveLit)() = NoHook;
    void (*putOutQuickSave)() = NoHook;
    // A voice is replayed: the script's lip sync of the voice it replaces stops.
    void (*voiceReplayed)() = NoHook;
    // The backlog record of the line hovered on the backlog screen, or -1.
    int32_t (*hoveredBlogRecord)() = NoHoveredBlogRecord;
};
// Read-only view of gTextHooks (text/text_blocks.h); written only by text/.
namespace view {
extern const TextHooks& gTextHooks;
} // namespace view

// Replaces the hooks (all of them; pass {} to disconnect: every entry is its
// no-op again).
void SetTextHooks(const TextHooks& hooks);
