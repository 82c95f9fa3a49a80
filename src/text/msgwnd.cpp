#include "text/msgwnd.h"

#include "text/msg.h"

MsgWnd gMsgWnd;

// Placeholder until the message window is built: skip mode simply ends.
void StopSkip() {
    gMsg.skip = 0;
}

void HideMsgWnd() {}
