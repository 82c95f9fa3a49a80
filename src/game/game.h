// Game set-up and teardown.
//
// Built so far: the save directory, the fixed surface slots, the message
// window (click-wait icon and mask, style sheet 0, the text alpha buffer),
// the script variables, read flags and system file, the random seed, the
// state blocks that exist, the first script and the font list. Not built yet:
// the other resident images and work buffers and the effect set.
#pragma once

#include "shell/wnd_handle.h"

// Sets the game up and loads the first script. 1 on success.
int InitGame(WndHandle window, const char* startScript);
// Writes the system file and frees what the game set up.
void ReleaseGame();
