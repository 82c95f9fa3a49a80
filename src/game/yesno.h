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

// Dialog kinds.
constexpr int32_t YESNO_OVERWRITE = 1; // overwrite the save in the selected slot
constexpr int32_t YESNO_TITLE = 2;     // return to the title
constexpr int32_t YESNO_QUIT = 3;      // quit the program

// Opens the question of kind with the button selection selected (-1 none, 0
// yes); the caller has set the question's flag. 1, or 0 when the dialog
// cannot be shown. Not built yet: no dialog opens; 0.
int32_t OpenYesno(int32_t kind, int32_t selection);
// Closes the dialog with its answer; the next frame's timers carry it out.
// Not built yet: nothing.
void HideYesnoWnd();
// The button under the screen point: 0 yes, 1 no, -1 none. Not built yet: -1.
int32_t HitTestYesno(int32_t x, int32_t y);
