// The yes/no dialog.
//
// Not built yet: only the open flag that the script's wait gate reads and the
// redraw request that the message window's redraw raises exist.
// Meanwhile HandleYesnoResult takes a close request, with no dialog to ask, as
// the player's confirmed quit.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"

struct YesnoDlg {
    int32_t open;   // the dialog accepts input
    int32_t redraw; // draw the dialog again on its next draw (the picture under it changed)
    int32_t answer; // the button selected: -1 none, 0 yes, 1 no
};
extern YesnoDlg gYesno;

// Carries out the answer of the closed dialog and turns the window's close
// request into the quit question; the first step of every frame's timers.
void HandleYesnoResult(WndHandle window);

// Closes the dialog with its answer; the next frame's timers carry it out.
// Not built yet: nothing.
void HideYesnoWnd();
// The button under the screen point: 0 yes, 1 no, -1 none. Not built yet: -1.
int32_t HitTestYesno(int32_t x, int32_t y);
