// Game set-up and teardown.
//
// Built so far: the save directory, the script variables, read flags and
// system file, the random seed, the state blocks that exist, and the first
// script. Not built yet: the surface slots, the resident images, the work
// buffers, the keyword colours, the effect set and the font list.
#pragma once

#include "shell/wnd_handle.h"

// Sets the game up and loads the first script. 1 on success.
int InitGame(WndHandle window, const char* startScript);
// Writes the system file and frees what the game set up.
void ReleaseGame();
