#include "text/msgwnd.h"

#include "text/msg.h"

MsgWnd gMsgWnd;

// Placeholders until the message window is built.
int LoadMsgWnd(int32_t /*n*/) {
    return 1;
}
int FreeMsgWnd() {
    return 0;
}
void ShowMsgWnd() {
    gMsgWnd.visible = 1;
}
void HideMsgWnd() {
    gMsgWnd.visible = 0;
}
int FadeMsgWnd(int32_t /*frames*/) {
    return 1;
}
void DrawMsgWndBtns() {}
int32_t HitTestMsgWndBtn(int32_t /*x*/, int32_t /*y*/) {
    return -1;
}
void DrawClkWait() {}

void StopSkip() {
    gMsg.skip = 0;
}

int AllocMsgTextAlpha() {
    return 1;
}
void FreeMsgTextAlpha() {}
int LoadClkWaitMask() {
    return 1;
}
void FreeClkWaitMask() {}
