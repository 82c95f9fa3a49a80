// Program entry, start-up, the frame loop and shut-down.
#pragma once

#include <cstdint>

#include "base/consts.h"
#include "platform/plat_window.h"
#include "base/wnd_handle.h"

// The window and activation flags of the shell.
struct ShellState {
    int32_t instance;
    int32_t accelerators;
    int32_t active; // 1 while the window is the active window
    uint32_t deactivatedAt;
    int32_t fullScreen;
    int32_t canSwitchMode;
    int32_t modeSwitching;
    int32_t windowClosed;
    int32_t redrawRequest;
    int32_t imeState; // 0 never set, 1 input method on, 2 off
};
// Read-only view of gShell (shell/shell_blocks.h); written only by shell/.
namespace view {
extern const ShellState& gShell;
} // namespace view

struct CmdLineOptions {
    int32_t noVidMem; // "/n": off-screen surfaces in system memory
    int32_t noWheel;  // "/w": the mouse wheel is ignored
};
// Read-only view of gOptions (shell/shell_blocks.h); written only by shell/.
namespace view {
extern const CmdLineOptions& gOptions;
} // namespace view

constexpr int START_SCRIPT_SIZE = 260;
// A frame starts at most every FRAME_MS milliseconds.
constexpr uint32_t FRAME_MS = 15;

// The program: start-up, the frame loop until the quit message, shut-down.
// Returns the process's exit code: the quit message's parameter after an
// orderly end; EXIT_START_FAILED (shell/usage.h) after a start that cannot run
// the game, with one line on standard error saying why (the failure's box, if
// it has one, is shown as well).
int WinMain(const char* cmdLine, int showCmd);

// Reads "/n" or "/w" from the start of the command line; fills an empty start
// script name with "START". Returns 0.
int ParseCmdLine(const char* cmdLine, char* startScript);
// 1 when the system is usable; 0 after showing the DirectX error text.
int CheckEnvironment();
// Version probe of the drawing runtime. This platform always has what the game
// needs: NT family, version code 0x800.
void GetDXVersion(uint32_t* platform, uint32_t* version, uint32_t* osMajor, uint32_t* osMinor);
// 0 success, 1 display failed, 2 sound failed, 3 input failed.
int InitDirectX(int32_t instance, WndHandle window);
void ReleaseDirectX();
// The game's part of one frame of the loop: the input read (or, while the
// window is inactive, held input let go and cleared), then, when the window
// is active or a redraw was asked for, input dispatch, timers, the script,
// the frame update and the game cursor. 1 when the game ran and drew a
// frame to present, 0 when it did not run.
int StepGameFrame(WndHandle window, uint32_t now, uint32_t elapsed);
// Drains the message queue; 0 when the quit message was taken (its exit code
// in *quitCode), else 1.
int PumpMessages(WndHandle window, PlatMsg* msg);

// Switch the input method editor on (when the game ends) or off (while it
// runs); each is done once until the other is asked for.
void EnableIme(WndHandle window);
void DisableIme(WndHandle window);
// Version of a system library as (major << 16) | minor. No library of that
// kind exists here, so the answer is always 0.
uint32_t GetDllVersion(const char* library);

// Resets the shell's state blocks to their start values (for tests).
void ResetShellState();
