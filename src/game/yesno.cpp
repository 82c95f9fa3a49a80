#include "game/yesno.h"

#include "base/errtext.h"
#include "base/not_built.h"

YesnoDlg gYesno;

// Not built yet: the dialog. There is no quit question, so the window's close
// button must still end the game: the request is taken as answered with yes.
void HandleYesnoResult(WndHandle window) {
    NOT_BUILT_YET();
    if (TakeCloseRequest()) {
        QuitGame(window);
    }
}

// Not built yet: the dialog; no question can be asked.
int32_t OpenYesno(int32_t /*kind*/, int32_t /*selection*/) {
    NOT_BUILT_YET();
    return 0;
}

// Not built yet: the dialog never opens, so there is nothing to close.
void HideYesnoWnd() {
    NOT_BUILT_YET();
}

int32_t HitTestYesno(int32_t /*x*/, int32_t /*y*/) {
    NOT_BUILT_YET();
    return -1;
}
