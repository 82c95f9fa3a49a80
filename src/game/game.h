// Game set-up and teardown.
//
// Built so far: the script state is cleared and the first script loaded.
// Not built yet: the save directory, the surface slots, the resident images,
// the work buffers, the system file, the keyword colours, the effect set and
// the font list; the game task builds them.
#pragma once

#include "shell/wnd_handle.h"

// Sets the game up and loads the first script. 1 on success.
int InitGame(WndHandle window, const char* startScript);
// Frees what the game set up.
void ReleaseGame();
