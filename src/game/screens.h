// The flags the full-screen pages share, and the opener of the save/load
// screen (the settings screen is in game/cfgscreen.h).
#pragma once

#include <cstdint>

#include "base/consts.h"
#include "base/wnd_handle.h"
#include "game/cfgscreen.h"
#include "gfx/thumb.h"
#include "input/input.h"

struct ScreenFlags {
    int32_t saveOpen;      // the save screen is up
    int32_t loadOpen;      // the load screen is up
    int32_t fromScript;    // opened by the script: no switch between save and load
    int32_t screenRedraw;  // redraw the open full-screen page in the next frame
    int32_t fullRedraw;    // that redraw also renders the page's text again
    int32_t saveLock;      // quick save, quick load and the menu's save and load are off
    int32_t askQuit;       // the open yes/no question is the quit question
    int32_t askTitle;      // the open yes/no question is the return to the title
    int32_t askOverwrite;  // the open yes/no question is the overwrite of a save
    int32_t glideBack;     // the overwrite question glided the cursor: glide it back
    int32_t thumbValid;    // thumb holds a scene thumbnail for the next save
    ThumbnailPlanes thumb; // the scene thumbnail (NULL when none)
};
// Read-only view of gScreens (game/game_blocks.h); written only by game/.
namespace view {
extern const ScreenFlags& gScreens;

// The chapter title shown by the save and load screens (at most 26 bytes).
// Read-only view of gChapterTitle (game/game_blocks.h); written only by game/.
extern const char (&gChapterTitle)[CHAPTER_TITLE_SIZE];
} // namespace view

enum SaveLoadMode : int32_t {
    SAVELOAD_SAVE = 0,
    SAVELOAD_LOAD = 1,
};

// Opens the save (SAVELOAD_SAVE) or load screen over the paused game,
// forgetting the hovered row when resetHover is set, and fades it in. 1, or 0
// when its sheet, masks or buffers cannot be made: nothing stays open then
// (a screen that was up is gone too), and the timers run on when this call
// began the pause or the screen that was up held it; a pause that another
// menu began stays with it.
int OpenSaveLoad(int32_t resetHover, int32_t mode);
// Closes the save/load screen, dropping the scene thumbnail taken for it; the
// paused timers resume with extraMs more.
void CloseSaveLoad(uint32_t extraMs);
// After the display's surfaces were re-created and reloaded: the open save
// or load screen composes its reloaded sheet over the game screen again and
// is drawn whole (text included) into the back scene, for the caller to
// swap in. Nothing when neither screen is open.
void RestoreSaveLoad();

// The script's save lock: quick save, quick load and the menu's save and
// load are off while it is nonzero.
void SetSaveLock(int32_t lock);
int32_t IsSaveLocked();
// Replaces the chapter title; a longer title than CHAPTER_TITLE_SIZE - 1
// bytes leaves it empty.
void SetChapterTitle(const char* title);
