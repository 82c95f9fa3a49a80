#include <cstdio>
#include <cstring>
#include <string>

#include "game/autosave.h"
#include "game/cfgscreen.h"
#include "game/game.h"
#include "game/timers.h"
#include "gfx/display.h"
#include "platform/plat_clock.h"
#include "platform/plat_glyph.h"
#include "platform/plat_instance.h"
#include "platform/plat_window.h"
#include "platform/plat_stderr.h"
#include "game/frame.h"
#include "script/script.h"
#include "base/cfg.h"
#include "input/cursor.h"
#include "shell/dispatch.h"
#include "base/errtext.h"
#include "input/input.h"
#include "shell/shell.h"
#include "shell/usage.h"
#include "shell/wnd.h"
#include "shell/shell_blocks.h"

ShellState gShell = {};
const ShellState& view::gShell = ::gShell;
CmdLineOptions gOptions = {};
const CmdLineOptions& view::gOptions = ::gOptions;

namespace {

constexpr int32_t ACCELERATOR_TABLE = 101;

// One frame of the loop: input, the game, the picture, then the auto-save.
void RunFrame(WndHandle window, uint32_t now, uint32_t elapsed) {
    if (StepGameFrame(window, now, elapsed)) {
        if (gShell.active || !gShell.fullScreen) {
            PresentFrame(window);
        }
        RunAutoSave();
    } else {
        if (!gShell.fullScreen) {
            PresentFrame(window);
        }
        RunAutoSave();
    }
}

// A start that cannot run the game: one line on standard error saying why,
// and the exit status that tells a launcher so.
int FailStart(const char* why) {
    PlatPrintErr("tessivon: cannot start the game: %s\n", why);
    return EXIT_START_FAILED;
}

// What failed, by InitDirectX's result.
const char* DescribeDeviceFailure(int dxResult) {
    switch (dxResult) {
    case 1:
        return "the display cannot be set up";
    case 2:
        return "the sound cannot be set up";
    default:
        return "the input devices cannot be set up";
    }
}

// What failed in the game's set-up: the file (and its entry) that was
// missing or damaged, or what could not be made (InitGame's reason).
std::string DescribeSetupFailure(const std::string& reason) {
    std::string why = "the game's set-up failed";
    if (!reason.empty()) {
        why += ": ";
        why += reason;
    }
    return why;
}

// A start-up failure after the window exists: the box owned by the window,
// then the window goes.
void FailAfterWindow(WndHandle window, int textId) {
    ShowMessageBox(window, MB_ICONHAND, GAME_TITLE, "%s", GetErrorText(textId));
    EnableIme(window);
    PlatDestroyWindow();
}

} // namespace

void ResetShellState() {
    gShell = {};
    ResetQuitState();
    gShell.active = 1;
    gOptions = {};
}

int PumpMessages(WndHandle /*window*/, PlatMsg* msg) {
    while (PlatPeekMessage(msg)) {
        if (msg->type == PMSG_QUIT) {
            return 0;
        }
        // The accelerator (Alt+Enter) arrives from the layer as its command.
        PlatDispatchMessage(*msg);
    }
    return 1;
}

int StepGameFrame(WndHandle window, uint32_t now, uint32_t elapsed) {
    if (gShell.active) {
        ReadFrameInput(view::gCursor.owned);
    } else {
        ReleaseHeldInput();
        ClearInputState();
    }
    if (!gShell.active && !gShell.redrawRequest) {
        return 0;
    }
    DispatchInput(&view::gKeyInput, &view::gMouseInput, &view::gPadInput, now, window);
    UpdateTimers(window, now);
    RunScript(window, view::gInputMode, now);
    UpdateFrame(elapsed, view::gInputMode, now);
    DrawGameCursor(window);
    gShell.redrawRequest = 0;
    return 1;
}

int WinMain(const char* cmdLine, int /*showCmd*/) {
    ResetShellState();
    char startScript[START_SCRIPT_SIZE];
    memset(startScript, 0, sizeof startScript);
    ParseCmdLine(cmdLine, startScript);
    gShell.instance = 1;

    if (!PlatClaimSingleInstance(WND_CLASS_NAME)) {
        // The running copy was asked to come to the front.
        return FailStart("another copy is already running (it was brought to the front)");
    }
    struct InstanceGuard {
        ~InstanceGuard() { PlatReleaseSingleInstance(); }
    } instanceGuard;

    if (!CheckEnvironment()) {
        return FailStart("this system lacks what the game needs");
    }
    if (!LoadCfg(CFG_MAKER, CFG_PRODUCT)) {
        // The path tried and how to make a store, before the box that waits.
        PlatWriteErr(FormatStoreHint());
        ShowMessageBox(WND_NONE, MB_ICONHAND, GAME_TITLE, "%s", GetErrorText(IDS_REGISTRY_ERROR));
        return EXIT_START_FAILED;
    }
    PlatTraceStartPhase("settings");
    // The faces the settings screen will offer are listed while the window
    // and the display are made (InitGame takes the list).
    PlatStartFontList();
    struct FontListGuard {
        ~FontListGuard() { PlatDropFontList(); }
    } fontListGuard;
    if (!RegisterWndClass()) {
        return FailStart("the window class cannot be registered");
    }
    WndHandle window = WND_NONE;
    if (!CreateMainWnd(&window)) {
        return FailStart("the window cannot be opened");
    }
    PlatTraceStartPhase("window");
    gShell.accelerators = ACCELERATOR_TABLE;
    PlatShowWindow();
    DisableIme(window);
    PlatTraceStartPhase("shown");

    int dxResult = InitDirectX(gShell.instance, window);
    if (dxResult != 0) {
        ReleaseDirectX();
        int status = FailStart(DescribeDeviceFailure(dxResult));
        FailAfterWindow(window, dxResult + 6);
        return status;
    }
    PlatTraceStartPhase("devices");
    // The settings screen's display-mode items switch the window's mode.
    SetCfgDisplayToggle(ToggleDisplayMode);
    std::string setupFailure;
    if (!InitGame(window, startScript, &setupFailure)) {
        ReleaseDirectX();
        int status = FailStart(DescribeSetupFailure(setupFailure).c_str());
        FailAfterWindow(window, IDS_APP_INIT_ERROR);
        return status;
    }
    PlatTraceStartPhase("game");
    ClearMouseInput();
    ShowSysCursor(0);
    StartInputTimer();

    // The frame loop. Times are unsigned 32-bit, so the clock's wrap after
    // about 49.7 days does not stall it.
    PlatMsg msg{};
    uint32_t previousStart = PlatGetTime();
    uint32_t now = previousStart;
    for (;;) {
        if (!gShell.windowClosed) {
            now = PlatGetTime();
            RunFrame(window, now, now - previousStart);
        }
        // Pump, and sleep away what is left of the frame's 15 ms.
        bool quit = false;
        for (;;) {
            if (!PumpMessages(window, &msg)) {
                quit = true;
                break;
            }
            uint32_t spent = PlatGetTime() - now;
            if (spent >= FRAME_MS) {
                break;
            }
            PlatSleep(FRAME_MS - spent);
        }
        if (quit) {
            break;
        }
        previousStart = now;
    }
    ReleaseDirectX();
    // After a fatal error's box the run is a failure, whatever the quit
    // message carries: a launcher must tell it from an orderly end.
    return view::gQuit.fatalError ? EXIT_GAME_FAILED : msg.a;
}
