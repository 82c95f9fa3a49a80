// The message window.
//
// Not built yet: only the fade flag that the script's wait gate reads exists;
// StopSkip and HideMsgWnd are placeholders.
#pragma once

#include <cstdint>

struct MsgWnd {
    int32_t fading; // the window fades in or out
};
extern MsgWnd gMsgWnd;

void StopSkip();
// Starts hiding the message window. Placeholder: there is no window to hide yet.
void HideMsgWnd();
