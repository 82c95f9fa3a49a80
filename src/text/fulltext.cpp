#include "text/fulltext.h"

#include "base/not_built.h"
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
