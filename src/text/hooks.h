// What the text asks of, or tells, the game above it. The message window's
// buttons show the game's state (dialogs, auto mode, the save lock, the quick
// save), and a message revealed to its end arms the game's auto mode; the text
// never calls the game for these: the game connects the hooks at set-up
// (SetTextHooks), and a hook left empty does nothing (or answers 0).
#pragma once

#include <cstdint>

struct TextHooks {
    // A message was revealed to its end: auto mode starts timing it.
    void (*msgCompleted)();
    // The message layer was rebuilt: an open yes/no dialog over it redraws.
    void (*msgRedrawn)();
    int32_t (*isYesnoOpen)();
    int32_t (*isSysmenuOpen)();
    int32_t (*isAutoOn)();
    // The script forbids saving and loading.
    int32_t (*isSaveLocked)();
    // A quick save exists to be loaded.
    int32_t (*hasQuickSave)();
    // The quick-save button is lit (just saved), and puts its light out.
    int32_t (*isQuickSaveLit)();
    void (*putOutQuickSave)();
    // A voice is replayed: the script's lip sync of the voice it replaces stops.
    void (*voiceReplayed)();
    // The backlog record of the line hovered on the backlog screen, or -1.
    int32_t (*hoveredBlogRecord)();
};
extern TextHooks gTextHooks;

// Replaces the hooks (all of them; pass {} to disconnect).
void SetTextHooks(const TextHooks& hooks);
