#include <cstring>
#include <strings.h>

#include "base/consts.h"
#include "gfx/display.h"
#include "platform/plat_clock.h"
#include "platform/plat_window.h"
#include "scene/movie.h"
#include "base/cfg.h"
#include "input/cursor.h"
#include "base/errtext.h"
#include "input/input.h"
#include "shell/shell.h"
#include "shell/shell_blocks.h"
#include "sound/sndmgr.h"

namespace {
constexpr uint32_t DX_VERSION_NEEDED = 0x800;
}

int ParseCmdLine(const char* cmdLine, char* startScript) {
    // Only the first two characters count, so at most one option takes effect.
    if (cmdLine != nullptr) {
        if (strncasecmp(cmdLine, "/n", 2) == 0) {
            gOptions.noVidMem = 1;
        } else if (strncasecmp(cmdLine, "/w", 2) == 0) {
            gOptions.noWheel = 1;
        }
    }
    if (startScript[0] == '\0') {
        strcpy(startScript, "START");
    }
    return 0;
}

void GetDXVersion(uint32_t* platform, uint32_t* version, uint32_t* osMajor, uint32_t* osMinor) {
    // There is no DirectX runtime to probe: the platform layer provides what the
    // game needs, so the answer is the NT family with the version it asks for.
    *platform = 2;
    *version = DX_VERSION_NEEDED;
    *osMajor = 5;
    *osMinor = 1;
}

int CheckEnvironment() {
    uint32_t platform = 0, version = 0, osMajor = 0, osMinor = 0;
    GetDXVersion(&platform, &version, &osMajor, &osMinor);
    if (version < DX_VERSION_NEEDED) {
        ShowMessageBox(WND_NONE, MB_ICONHAND, GAME_TITLE, "%s", GetErrorText(IDS_NEED_DIRECTX8));
        return 0;
    }
    // The font-smoothing rule concerns one old system only; it never applies here.
    return 1;
}

int InitDirectX(int32_t instance, WndHandle window) {
    int input = InitInput(instance, window);
    if (input == 0) {
        return 3;
    }
    SetInputNoWheel(gOptions.noWheel);
    SetCursorOwned(input == 1 ? 1 : 0);
    if (gShell.fullScreen) {
        int width = 0, height = 0, depth = 0;
        PlatGetDesktop(&width, &height, &depth);
        if (depth < 16) {
            depth = 16;
        }
        if (!InitFullscreenDisplay(window, SCREEN_WIDTH, SCREEN_HEIGHT, depth, 1, 0)) {
            return 1;
        }
        PlatSleep(1000);
    } else if (!InitWindowedDisplay(window, 0)) {
        return 1;
    }
    if (!InitSound(window, GetDeactiveSnd())) {
        return 2;
    }
    return 0;
}

void ReleaseDirectX() {
    CloseMovie();
    ReleaseInput();
    ReleaseDisplay();
    ReleaseSound();
}

void EnableIme(WndHandle /*window*/) {
    if (gShell.imeState != 1) {
        gShell.imeState = 1;
        PlatEnableTextInput(1);
    }
}

void DisableIme(WndHandle /*window*/) {
    if (gShell.imeState != 2) {
        gShell.imeState = 2;
        PlatEnableTextInput(0);
    }
}

uint32_t GetDllVersion(const char* /*library*/) {
    return 0;
}
