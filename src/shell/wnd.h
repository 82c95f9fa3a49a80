// The main window and its window procedure.
//
// The window is either windowed (an 800 x 600 client area at the stored
// position) or full screen (a desktop-sized window showing the picture
// scaled). Its procedure handles activation (with the cursor and the timers),
// painting, closing with the player's confirmation, display changes, the
// Alt+Enter mode switch, moves and the cursor taken over on a mouse move.
#pragma once

#include <cstdint>

#include "platform/plat_window.h"
#include "base/wnd_handle.h"

// The window class; always there on this platform: 1.
int RegisterWndClass();
// Decides windowed or full screen and creates the window. 1 when it exists.
int CreateMainWnd(WndHandle* window);
// Handles one message of the window; 0.
int32_t MainWndProc(const PlatMsg& msg);
// Switches windowed <-> full screen when the mode may switch: the display is
// released and made again in the other mode with every slot re-created and
// reloaded, the scene and the message text drawn again, the DisplayMode
// setting follows the mode and the cursor goes to (400, 300). A display that
// cannot be made again posts a close request (the game asks whether to quit).
void ToggleDisplayMode(WndHandle window);
