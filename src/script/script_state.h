// The script's state as a whole: what game set-up, the return to the title
// and the game's end do to the running script, its call stack, timer, lip
// sync, music record and sound-effect entries. The game calls these; nothing
// else clears the script's blocks.
#pragma once

// Game set-up: the music record, the script timer, the lip sync, the call
// stack and the sound-effect entries start cleared, and no script is loaded
// (its buffer freed, its size, position and name zero).
void InitScriptState();
// The return to the title: the music is no longer wanted, and the call stack,
// the script timer, the lip sync and the sound-effect entries are cleared.
// The running script stays until the title's replaces it.
void ResetScriptState();
// The game's end: frees the running script.
void ReleaseScriptState();
