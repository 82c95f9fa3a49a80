// What the text asks of, or tells, the game above it. The message window's
// buttons show the game's state (dialogs, auto mode, the save lock, the quick
// save), and a message revealed to its end arms the game's auto mode; the text
// never calls the game for these: the game connects the hooks at set-up
// (SetTextHooks). The setter puts a no-op in every entry left empty (nothing
// done, 0 answered; no backlog record hovered), so the text calls each entry
// without testing it.
#pragma once

#include <cstdint>

struct TextHooks {
    // A message was revealed to its end: auto mode starts timing it.
    void (*msgCompleted)() = nullptr;
    // The message layer was rebuilt: an open yes/no dialog over it redraws.
    void (*msgRedrawn)() = nullptr;
    int32_t (*isYesnoOpen)() = nullptr;
    int32_t (*isSysmenuOpen)() = nullptr;
    int32_t (*isAutoOn)() = nullptr;
    // The script forbids saving and loading.
    int32_t (*isSaveLocked)() = nullptr;
    // A quick save exists to be loaded.
    int32_t (*hasQuickSave)() = nullptr;
    // The quick-save button is lit (just saved), and puts its light out.
    int32_t (*isQuickSaveLit)() = nullptr;
    void (*putOutQuickSave)() = nullptr;
    // A voice is replayed: the script's lip sync of the voice it replaces stops.
    void (*voiceReplayed)() = nullptr;
    // The backlog record of the line hovered on the backlog screen, or -1.
    int32_t (*hoveredBlogRecord)() = nullptr;
};
extern TextHooks gTextHooks;

// Replaces the hooks (all of them; pass {} to disconnect), each empty entry
// by its no-op.
void SetTextHooks(const TextHooks& hooks);
