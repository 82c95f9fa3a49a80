#include "text/fulltext.h"

#include "text/msgwnd.h"

FullTextState gFullText;

void FadeFullTextBg(int32_t /*frames*/) {
    gMsgWnd.fading = 0;
}

void RedrawFullTextPage() {}
