// The main window and its window procedure.
//
// Built so far: the window's creation in windowed or full-screen mode, and the
// messages of activation, move, close, destroy, the host's end request and a
// second start. Not built yet: painting, display changes, the Alt+Enter mode
// switch, the cursor taken over on a mouse move, and the menu and move loops;
// MainWndProc reports the first of each message that arrives.
#pragma once

#include <cstdint>

#include "platform/plat_window.h"
#include "base/wnd_handle.h"

int RegisterWndClass();
// Decides windowed or full screen and creates the window. 1 when it exists.
int CreateMainWnd(WndHandle* window);
int32_t MainWndProc(const PlatMsg& msg);
