// The save and load screen's record and the save files' existence.
//
// Not built yet: the screen. The record holds what game set-up and the
// return to the title set; FindNewestSave finds nothing meanwhile (see below).
#pragma once

#include <cstdint>
#include <string>

#include "base/wnd_handle.h"
#include "game/autosave.h"

constexpr int32_t SAVELOAD_ROWS = 4;       // saves on a page
constexpr int32_t QUICK_SAVE_AS_SLOT = 44; // the quick save counts as slot 44 for the page

struct SaveLoadScreen {
    int32_t page;            // the page the screen opens on
    int32_t quickSaveExists; // the quick save file exists
    int32_t quickSaveLit;    // the quick-save notice is shown
};
extern SaveLoadScreen gSaveLoad;

// The path of a save file: "save%02d" (manual and quick) or "asave%1d" (auto)
// in the save directory.
std::string GetSaveFilePath(int32_t slot, int32_t isAuto);
// 1 when the save file exists.
int IsSaveExist(int32_t slot, int32_t isAuto);

// The save/load screen's input (the screen itself is not built yet: it is
// never loaded meanwhile, and each of these does nothing or answers 0).
// 1 while the screen is loaded and takes the input.
int32_t IsSaveLoadLoaded();
// The keyboard's moves of the hovered item: the item hovered after the move.
int32_t MoveSaveLoadCursorUp();
int32_t MoveSaveLoadCursorDown();
int32_t MoveSaveLoadCursorLeft();
int32_t MoveSaveLoadCursorRight();
// Hovers item (SaveLoadItemId), asking for a screen redraw when it changed.
void SetSaveLoadHover(int32_t item);
// The item under the screen point, 0 none.
int32_t HitTestSaveLoad(int32_t x, int32_t y);
// The hovered item acts (a slot saves or loads, a tab turns the page, a
// button switches or closes the screen). byMouse: the overwrite question
// opens without a selection and glides the cursor onto it, and a tab of the
// page shown does nothing.
void RunSaveLoadItem(WndHandle window, int32_t byMouse);
