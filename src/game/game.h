// Game set-up, teardown and the return to the title.
//
// InitGame makes the fixed slots, loads every resident interface image and
// mask, allocates the work buffers, puts every state block into its start
// state, reads the system file and the keyword colours, loads the first
// script, creates the effect set and builds the font list.
#pragma once

#include <cstdint>
#include <string>

#include "game/screens.h"
#include "base/wnd_handle.h"

// Sets the game up and loads the first script. 1 on success; 0 when a slot,
// a resident image or mask, a work buffer or the first script fails, with
// the reason in *why when why is not NULL: the file (and its entry) that was
// missing, unreadable or damaged, as base/filefault.h words it, else what
// could not be made (empty after a set-up that succeeded). A failure after
// the message window's style sheet frees every mask and buffer made so far;
// the slots are left to the display release.
int InitGame(WndHandle window, const char* startScript, std::string* why = nullptr);
// Writes the system file first, then frees what the game set up.
void ReleaseGame();
// Stops the sound, drops the scene's resources, clears the game state (the
// variables and the chapter title stay) and starts the "title" script under
// a 500 ms cross-fade. 1, or 0 when the script could not be loaded (the state
// is cleared already).
int ResetGame();
