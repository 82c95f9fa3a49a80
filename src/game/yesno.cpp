#include "game/yesno.h"

#include "shell/errtext.h"
#include "shell/shell.h"

YesnoDlg gYesno;

void HandleYesnoResult(WndHandle window) {
    // There is no quit question yet, so the window's close button must still
    // end the game: the request is taken as answered with yes.
    if (gShell.closeRequested) {
        gShell.closeRequested = 0;
        QuitGame(window);
    }
}
