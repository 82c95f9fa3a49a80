#include "shell/wnd.h"

#include "base/consts.h"
#include "game/game.h"
#include "gfx/display.h"
#include "platform/plat_clock.h"
#include "game/timers.h"
#include "base/cfg.h"
#include "input/cursor.h"
#include "base/errtext.h"
#include "base/not_built.h"
#include "shell/shell.h"
#include "text/msgwnd.h"

namespace {

int CreateWnd(int fullScreen) {
    CfgPoint pos{};
    if (!fullScreen) {
        int width = 0, height = 0, depth = 0;
        PlatGetDesktop(&width, &height, &depth);
        GetWndPos(&pos);
        if (pos.x > width || pos.y > height) {
            pos = {0, 0};
        }
    }
    PlatWindowDesc desc{GAME_TITLE, SCREEN_WIDTH, SCREEN_HEIGHT, pos.x, pos.y, fullScreen};
    return PlatCreateWindow(desc, MainWndProc);
}

void OnActivate(int32_t state, int32_t minimised) {
    uint32_t now = PlatGetTime();
    int32_t wasActive = gShell.active;
    gShell.active = (state == 1 || state == 2) ? 1 : 0;
    // Every way into the inactive state records when it began, also a
    // minimise, so the time spent away is always known when the window comes back.
    if (wasActive && !gShell.active) {
        gShell.deactivatedAt = now;
    }
    if (minimised) {
        SetCursorOwned(0);
        return;
    }
    SetCursorOwned(gShell.active);
    if (gShell.active) {
        ShowSysCursor(0);
        // Only a return from the inactive state moves the running start times;
        // a repeated activation must not shift them again.
        if (!wasActive) {
            ShiftTimers(now - gShell.deactivatedAt, 0);
        }
        RestoreSurfaces();
    } else {
        ShowSysCursor(1);
        StopSkip();
    }
}

void OnClose(WndHandle window) {
    // A close that arrives after the window went (a late request of the host)
    // finds nothing left to close.
    if (gShell.windowClosed) {
        return;
    }
    if (!IsQuitConfirmed()) {
        if (!PlatIsMinimised()) {
            // The game asks the player first and closes again through QuitGame.
            RequestClose();
            return;
        }
        ConfirmQuit();
    }
    ReleaseGame();
    SaveCfg(CFG_MAKER, CFG_PRODUCT);
    EnableIme(window);
    PlatDestroyWindow();
    gShell.windowClosed = 1;
}

} // namespace

int RegisterWndClass() {
    return 1;
}

int CreateMainWnd(WndHandle* window) {
    int width = 0, height = 0, depth = 0;
    PlatGetDesktop(&width, &height, &depth);
    if (depth < 16) {
        gShell.fullScreen = 1;
        gShell.canSwitchMode = 0;
    } else {
        gShell.fullScreen = GetDisplayMode() != 0 ? 1 : 0;
        gShell.canSwitchMode = 1;
        // A framed 800 x 600 window that does not fit forces full screen for good.
        if (!gShell.fullScreen && (width < SCREEN_WIDTH || height < SCREEN_HEIGHT)) {
            gShell.fullScreen = 1;
            gShell.canSwitchMode = 0;
        }
    }
    if (!CreateWnd(gShell.fullScreen)) {
        *window = WND_NONE;
        return 0;
    }
    *window = WND_MAIN;
    return 1;
}

int32_t MainWndProc(const PlatMsg& msg) {
    switch (msg.type) {
    case PMSG_DESTROY:
        PlatPostQuitMessage(0);
        return 0;
    case PMSG_MOVE:
        if (!gShell.fullScreen && !gShell.modeSwitching && !PlatIsMinimised()) {
            CfgPoint pos{msg.a, msg.b};
            SetWndPos(&pos);
        }
        return 0;
    case PMSG_ACTIVATE:
        OnActivate(msg.a, msg.b);
        return 0;
    case PMSG_CLOSE:
        OnClose(WND_MAIN);
        return 0;
    case PMSG_END:
        // The host asks for a confirmed quit: the orderly path of QuitGame.
        QuitGame(WND_MAIN);
        return 0;
    case PMSG_RAISE:
        PlatRaiseWindow();
        return 0;
    // Not built yet: painting, display changes, the Alt+Enter mode switch and
    // the cursor taken over on a move into the window; the messages are only
    // reported meanwhile (the next frame presents the picture anyway).
    case PMSG_PAINT:
        NOT_BUILT_YET("painting");
        return 0;
    case PMSG_DISPLAYCHANGE:
        NOT_BUILT_YET("display change");
        return 0;
    case PMSG_COMMAND:
        if (static_cast<uint32_t>(msg.a) == PLAT_CMD_TOGGLE_DISPLAY) {
            NOT_BUILT_YET("ToggleDisplayMode");
        }
        return 0;
    case PMSG_MOUSEMOVE:
        NOT_BUILT_YET("mouse move");
        return 0;
    default:
        return 0;
    }
}
