#include "game/yesno.h"

#include "base/errtext.h"

YesnoDlg gYesno;

void HandleYesnoResult(WndHandle window) {
    // There is no quit question yet, so the window's close button must still
    // end the game: the request is taken as answered with yes.
    if (TakeCloseRequest()) {
        QuitGame(window);
    }
}
