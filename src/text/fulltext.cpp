#include "text/fulltext.h"

#include "text/msg.h"
#include "text/msgwnd.h"

FullTextState gFullText;

void FadeFullTextBg(int32_t /*frames*/) {
    gMsgWnd.fading = 0;
}

void RedrawFullTextPage() {}

void SwitchFullText(int32_t mode, int32_t fade) {
    gFullText.on = mode;
    gFullText.pageLines = 0;
    gFullText.pageMsgs = 0;
    if (!fade) {
        gFullText.switchFade = 0;
        return;
    }
    gFullText.switchFade = 1;
    InvalidateMsgWnd();
    HideMsgWnd();
}

void ClearFullTextPage() {
    InvalidateMsgWnd();
    gFullText.pageLines = 0;
    gFullText.pageMsgs = 0;
}
