// The yes/no dialog.
//
// Not built yet: only the open flag that the script's wait gate reads and the
// redraw request that the message window's redraw raises exist.
// HandleYesnoResult is a placeholder: with no dialog to ask, a close request
// is taken as the player's confirmed quit.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"

struct YesnoDlg {
    int32_t open;   // the dialog accepts input
    int32_t redraw; // draw the dialog again on its next draw (the picture under it changed)
};
extern YesnoDlg gYesno;

void HandleYesnoResult(WndHandle window);
