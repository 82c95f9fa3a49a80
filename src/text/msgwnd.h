// The message window.
//
// Not built yet: only the fade flag that the script's wait gate reads exists;
// StopSkip is a placeholder that ends skip mode.
#pragma once

#include <cstdint>

struct MsgWnd {
    int32_t fading; // the window fades in or out
};
extern MsgWnd gMsgWnd;

void StopSkip();
