#include "text/fulltext.h"

#include "base/not_built.h"
#include "text/msg.h"
#include "text/msgwnd.h"

FullTextState gFullText;

// Not built yet: there is no background to fade; the window's fade ends.
void FadeFullTextBg(int32_t /*frames*/) {
    NOT_BUILT_YET();
    gMsgWnd.fading = 0;
}

// Not built yet: there is no page to draw.
void RedrawFullTextPage() {
    NOT_BUILT_YET();
}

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
