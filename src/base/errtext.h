// Error texts, message boxes and the orderly quit: services every subsystem
// shares.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "base/wnd_handle.h"

// Text ids of the string table (1..17).
enum ErrorTextId {
    IDS_FONT_FACE = 1,
    IDS_NEED_DIRECTX8 = 5,
    IDS_NEED_PLUS_IE4 = 6,
    IDS_DDRAW_INIT_FAILED = 7,
    IDS_DSOUND_INIT_FAILED = 8,
    IDS_DINPUT_INIT_FAILED = 9,
    IDS_APP_INIT_ERROR = 10,
    IDS_REGISTRY_ERROR = 11,
    IDS_NO_SUSPEND = 12,
    IDS_UNKNOWN_ERROR = 13,
    IDS_ALLOC_ERROR = 14,
    IDS_FILE_OPEN_ERROR = 15,
    IDS_MOVIE_ERROR = 16,
    IDS_SCRIPT_ERROR = 17,
};

constexpr int ERROR_TEXT_COUNT = 17;
constexpr int ERROR_TEXT_SIZE = 8192;

// Message-box types and the button answer.
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_ICONHAND = 0x10;

// The 256-byte buffer a message box text is formatted into (CR LF and the NUL included).
constexpr int MSGBOX_TEXT_SIZE = 256;

struct ErrorTexts {
    char slot[ERROR_TEXT_COUNT][ERROR_TEXT_SIZE];
};
// Read-only view of gErrorTexts (base/base_blocks.h); written only by base/.
namespace view {
extern const ErrorTexts& gErrorTexts;
} // namespace view

// Reloads all 17 texts into their slots and returns the one of the id; an id
// outside 1..17 gives an empty text.
const char* GetErrorText(int id);

// Formats the text into a 256-byte buffer (never cutting a double-byte
// character), appends CR LF and shows the box. Returns the button pressed.
int ShowMessageBox(WndHandle owner, uint32_t type, const char* caption, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The formatting step alone, for callers and tests: out receives the text
// with CR LF, always NUL-terminated inside MSGBOX_TEXT_SIZE bytes.
void FormatMsgBoxText(char* out, const char* format, va_list args);

// The orderly quit. The window's close request and the decision to quit are
// kept here, below every subsystem, because the script, its error boxes and the
// game's quit question read them while the window procedure above sets them.
struct QuitState {
    int32_t quitConfirmed;  // the quit is decided: the window closes without asking
    int32_t closeRequested; // a close waits for the game to ask the quit question
    int32_t fatalError;     // a fatal error's box was shown: the run ends as a failure
};
// Read-only view of gQuit (base/base_blocks.h); written only by base/.
namespace view {
extern const QuitState& gQuit;
} // namespace view

// Marks the quit as decided and posts the close request; the window then closes
// without asking.
void QuitGame(WndHandle window);
// Records that a fatal error's box was shown: however the run then ends, the
// program exits with its failure status, so that a launcher can tell a game
// that failed from one that ended in order.
void NoteFatalError();
// The quit after a fatal error: NoteFatalError, then QuitGame. An error that
// comes once the quit is decided has no box (the error boxes are silent then)
// and leaves the run's status alone, so a quit the player confirmed still
// ends in order.
void QuitGameOnError(WndHandle window);
// Marks the quit as decided without posting anything (a close that arrives
// while the window is minimised is not asked about).
void ConfirmQuit();
// 1 once the quit is decided.
int IsQuitConfirmed();
// Records a close request for the game to turn into its quit question.
void RequestClose();
// 1 when a close request was waiting; the request is taken (cleared).
int TakeCloseRequest();
// Clears the quit record (start of a run, tests).
void ResetQuitState();
