// The text's state as a whole: what game set-up, the return to the title and
// the game's end do to the message, the choices, the backlog, the face, the
// full-text mode and the message window. The game calls these; nothing else
// clears the text's blocks.
#pragma once

// Game set-up: the message, the choice list, the backlog, the face and the
// full-text mode start cleared.
void InitTextState();
// The return to the title: the choice list and the backlog are cleared; the
// message is no longer shown, waited for, timed or skipped and takes the
// default size; the face is freed; the window is hidden (with its fade,
// unless full-text mode was on) and full-text mode is off.
void ResetTextState();
// The game's end: frees the font list and the face.
void ReleaseTextState();
