// Script error boxes and the action of a chosen choice item.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"

enum ScriptErrorKind : int32_t {
    SCRIPT_ERROR_ALLOC = 1,     // memory could not be allocated
    SCRIPT_ERROR_FILE_OPEN = 2, // a file could not be opened (its name is shown)
    SCRIPT_ERROR_MOVIE = 3,     // a movie cannot play
};

// Shows the script error box of the kind (any other kind shows the unknown
// error). Silent once the program is quitting. A file that could not be
// opened is also told in one line on standard error naming the file, the
// entry and why, from the fault the readers noted (ReportFileFault; nothing
// when no file fault is noted, as for a return without a call).
void ReportScriptError(WndHandle window, int32_t kind, const char* name);
// A script error the game cannot go on from: the box (ReportScriptError),
// then the quit after an error (QuitGameOnError: the program exits with its
// failure status, unless the quit was already decided and no box showed).
void ReportFatalScriptError(WndHandle window, int32_t kind, const char* name);

// Carries out the action of choice item 0..3: its variable operation, jump or
// change of script; then marks its message read and fades the panel out.
// 1 done, 0 after a fatal failure (the error box, then the quit after an
// error: the program exits with its failure status).
int ExecSelAction(int32_t item, WndHandle window);
