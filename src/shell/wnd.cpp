#include "shell/wnd.h"

#include "base/consts.h"
#include "game/game.h"
#include "gfx/display.h"
#include "platform/plat.h"
#include "platform/plat_clock.h"
#include "game/timers.h"
#include "base/cfg.h"
#include "input/cursor.h"
#include "base/errtext.h"
#include "base/filefault.h"
#include "platform/plat_input.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "text/msg.h"
#include "shell/shell.h"
#include "shell/shell_blocks.h"
#include "text/msgwnd.h"

namespace {

// The depth below which the game cannot run in a window.
constexpr int32_t MIN_WINDOWED_DEPTH = 16;
// The least a window frame adds around the client area: its borders and its
// caption. The platform tells the frame's real size only once a window exists.
constexpr int32_t FRAME_EXTRA_WIDTH = 6;
constexpr int32_t FRAME_EXTRA_HEIGHT = 25;

// 1 when a framed window around a client area of width x height fits on the desktop.
int DoesFramedWindowFit(int32_t width, int32_t height) {
    int desktopWidth = 0, desktopHeight = 0, depth = 0;
    PlatGetDesktop(&desktopWidth, &desktopHeight, &depth);
    return desktopWidth >= width + FRAME_EXTRA_WIDTH &&
           desktopHeight >= height + FRAME_EXTRA_HEIGHT;
}

int IsInsideScreen(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < SCREEN_WIDTH && y < SCREEN_HEIGHT;
}

int IsMoviePlaying() {
    return view::gMovie.mode != MOVIE_MODE_OFF;
}

int CreateWnd(int fullScreen) {
    CfgPoint pos{};
    if (!fullScreen) {
        int width = 0, height = 0, depth = 0;
        PlatGetDesktop(&width, &height, &depth);
        GetWndPos(&pos);
        // The off-screen test is made at creation only.
        if (pos.x > width || pos.y > height) {
            pos = {0, 0};
        }
    }
    PlatWindowDesc desc{GAME_TITLE, SCREEN_WIDTH, SCREEN_HEIGHT, pos.x, pos.y, fullScreen};
    if (!PlatCreateWindow(desc, MainWndProc)) {
        return 0;
    }
    // The new window's place is stored as a move stores it: a position the
    // test above put back on the screen replaces the stored one, so a later
    // switch back to the window does not go off the screen again.
    if (!fullScreen) {
        SetWndPos(&pos);
    }
    return 1;
}

// After the display was made again with its slots reloaded: the work
// surfaces are drawn again (the scene or the open screen, and the message
// text).
void RedrawAfterDisplayRebuild() {
    RedrawAfterRestore();
    RedrawMsgText(0);
}

// The display could not be made again: a picture that could not be reloaded
// (its archive gone or damaged since it was first read) is named in one
// line, and the game asks whether to quit. The slots that could not be made
// stay empty, so nothing draws on a released surface.
void OnDisplayRebuildFailed() {
    ReportFileFault("cannot reload the pictures after the display changed", nullptr);
    PlatPostMessage(PMSG_CLOSE);
}

// A movie that played before the display went is opened again at its time;
// when that fails it ends.
void ReopenMovie() {
    if (!IsMoviePlaying()) {
        return;
    }
    if (OpenMovie(nullptr, 1)) {
        PlayMovie();
    } else {
        EndMovie();
    }
}

void OnActivate(int32_t state, int32_t minimised) {
    uint32_t now = PlatGetTime();
    int32_t wasActive = gShell.active;
    gShell.active = (state == 1 || state == 2) ? 1 : 0;
    if (!gShell.active && IsMoviePlaying()) {
        PauseMovie();
    }
    if (gShell.active && IsMoviePlaying()) {
        ResumeMovie();
    }
    // Every way into the inactive state records when it began, also a
    // minimise, so the time spent away is always known when the window comes back.
    if (wasActive && !gShell.active) {
        gShell.deactivatedAt = now;
    }
    if (minimised) {
        SetCursorOwned(0);
        return;
    }
    int32_t x = 0, y = 0;
    PlatGetPointerPos(&x, &y);
    int inside = IsInsideScreen(x, y);
    // A click on the frame or the title bar leaves the cursor with the system.
    if (state == 2 && !inside) {
        return;
    }
    SetCursorOwned(gShell.active);
    if (gShell.active) {
        if (!inside) {
            MoveCursorTo(CURSOR_HOME_X, CURSOR_HOME_Y);
        }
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

void OnPaint(WndHandle window) {
    if (gShell.fullScreen) {
        return;
    }
    if (!PresentFrame(window)) {
        RestoreSurfaces();
        gShell.redrawRequest = 1;
    }
}

void OnDisplayChange(WndHandle window, int32_t depth) {
    if (!gShell.fullScreen && !gShell.modeSwitching) {
        if (depth < MIN_WINDOWED_DEPTH) {
            // Unconfirmed: the game asks whether to quit.
            PlatPostMessage(PMSG_CLOSE);
        } else {
            if (PlatIsMinimised()) {
                PlatRaiseWindow();
            }
            if (IsMoviePlaying()) {
                SuspendMovie();
            }
            ClearAndPresent(window);
            ReleaseDisplay();
            ClearFileFault();
            if (InitWindowedDisplay(window, 1)) {
                RedrawAfterDisplayRebuild();
            } else {
                OnDisplayRebuildFailed();
            }
            ReopenMovie();
            gShell.redrawRequest = 1;
        }
    }
    gShell.modeSwitching = 0;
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
    // Once the system file and the settings are in place, a signal (a second
    // Ctrl+C, a hang-up after a SIGTERM) no longer ends the program by the
    // signal, which would report the orderly end as a kill: held as soon as
    // the settings' file has its name, and at the latest once SaveCfg
    // returns (nothing to write, or a write that failed).
    PlatHoldQuitSignalsAtNextFile();
    SaveCfg(CFG_MAKER, CFG_PRODUCT);
    PlatHoldQuitSignals();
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
    if (depth < MIN_WINDOWED_DEPTH) {
        gShell.fullScreen = 1;
        gShell.canSwitchMode = 0;
    } else {
        gShell.fullScreen = GetDisplayMode() != 0 ? 1 : 0;
        gShell.canSwitchMode = 1;
        if (!gShell.fullScreen && !DoesFramedWindowFit(SCREEN_WIDTH, SCREEN_HEIGHT)) {
            // A framed 800 x 600 window that does not fit forces full screen for good.
            gShell.fullScreen = 1;
            gShell.canSwitchMode = 0;
        } else if (gShell.fullScreen && !DoesFramedWindowFit(SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1)) {
            // Started full screen where a window would not fit: it never switches.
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

void ToggleDisplayMode(WndHandle window) {
    if (!gShell.canSwitchMode) {
        return;
    }
    if (PlatIsMinimised()) {
        PlatRaiseWindow();
    }
    gShell.modeSwitching = 1;
    if (IsMoviePlaying()) {
        SuspendMovie();
    }
    ClearAndPresent(window);
    ReleaseDisplay();
    ClearFileFault();
    int ok;
    if (gShell.fullScreen) {
        // Back to the window at the stored position, without the start-up's
        // off-screen test.
        CfgPoint pos{};
        GetWndPos(&pos);
        PlatSetWindowMode(0, pos.x, pos.y);
        gShell.fullScreen = 0;
        ok = InitWindowedDisplay(window, 1);
    } else {
        PlatSetWindowMode(1, 0, 0);
        gShell.fullScreen = 1;
        int width = 0, height = 0, depth = 0;
        PlatGetDesktop(&width, &height, &depth);
        if (depth < MIN_WINDOWED_DEPTH) {
            depth = MIN_WINDOWED_DEPTH;
        }
        ok = InitFullscreenDisplay(window, SCREEN_WIDTH, SCREEN_HEIGHT, depth, 1, 1);
    }
    if (ok) {
        RedrawAfterDisplayRebuild();
    } else {
        OnDisplayRebuildFailed();
    }
    ReopenMovie();
    SetDisplayMode(gShell.fullScreen);
    MoveCursorTo(CURSOR_HOME_X, CURSOR_HOME_Y);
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
    case PMSG_PAINT:
        OnPaint(WND_MAIN);
        return 0;
    case PMSG_DISPLAYCHANGE:
        OnDisplayChange(WND_MAIN, msg.a);
        return 0;
    case PMSG_COMMAND:
        if (static_cast<uint32_t>(msg.a) == PLAT_CMD_TOGGLE_DISPLAY) {
            ToggleDisplayMode(WND_MAIN);
        }
        return 0;
    case PMSG_MOUSEMOVE:
        // The pointer came back into the game screen: the game takes the cursor.
        if (gShell.active && !view::gCursor.owned && IsInsideScreen(msg.a, msg.b)) {
            SetCursorOwned(1);
            ShowSysCursor(0);
        }
        return 0;
    default:
        return 0;
    }
}
