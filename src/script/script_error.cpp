#include "script/script_error.h"

#include <cstdio>

#include "base/consts.h"
#include "base/filefault.h"
#include "base/random.h"
#include "script/script.h"
#include "base/vars.h"
#include "script/var_ops.h"
#include "script/script_blocks.h"
#include "base/errtext.h"
#include "text/msg.h"
#include "text/sel.h"

namespace {
constexpr int ERROR_TEXT_BUFFER = 1024;
}

void ReportScriptError(WndHandle window, int32_t kind, const char* name) {
    if (kind == SCRIPT_ERROR_FILE_OPEN) {
        // The file, the entry and why, from the note, in one line (also when
        // the box is not shown).
        ReportFileFault("cannot open", name);
    }
    if (IsQuitConfirmed()) {
        return;
    }
    char text[ERROR_TEXT_BUFFER];
    switch (kind) {
    case SCRIPT_ERROR_ALLOC:
        snprintf(text, sizeof text, "%s", GetErrorText(IDS_ALLOC_ERROR));
        break;
    case SCRIPT_ERROR_FILE_OPEN:
        // The text of the file-open error holds one "%s" for the name.
        snprintf(text, sizeof text, GetErrorText(IDS_FILE_OPEN_ERROR), name != nullptr ? name : "");
        break;
    case SCRIPT_ERROR_MOVIE:
        snprintf(text, sizeof text, "%s", GetErrorText(IDS_MOVIE_ERROR));
        break;
    default:
        snprintf(text, sizeof text, "%s", GetErrorText(IDS_UNKNOWN_ERROR));
        break;
    }
    // The composed text goes in as an argument, so a name holding "%" is shown as it is.
    ShowMessageBox(window, MB_OK | MB_ICONHAND, GetErrorText(IDS_SCRIPT_ERROR), "%s", text);
}

void ReportFatalScriptError(WndHandle window, int32_t kind, const char* name) {
    ReportScriptError(window, kind, name);
    QuitGameOnError(window);
}

int ExecSelAction(int32_t item, WndHandle window) {
    if (item < 0 || item >= SEL_ITEM_COUNT) {
        return 0;
    }
    const SelItem& sel = view::gSel.items[item];
    switch (sel.action) {
    case SEL_ACTION_SCRIPT: {
        char name[SEL_SCRIPT_NAME_SIZE];
        snprintf(name, sizeof name, "%s", sel.scriptName);
        ClearFileFault();
        if (!LoadScript(SCRIPT_ARCHIVE, name)) {
            ReportFatalScriptError(window, SCRIPT_ERROR_FILE_OPEN, name);
            return 0;
        }
        break;
    }
    case SEL_ACTION_JUMP:
        // A jump outside the script is refused: the script goes on after the choice.
        if (gScript.buffer != nullptr && sel.jumpOffset < gScript.size) {
            gScript.pc = sel.jumpOffset;
        }
        break;
    case SEL_ACTION_VAR:
        if (static_cast<int8_t>(sel.subOp) == VAR_OP_CLEAR) {
            ClearGameVars(); // the skip flags stay as they are
        } else {
            ApplyVarOp(static_cast<int8_t>(sel.subOp), sel.var, sel.value);
        }
        break;
    default:
        break;
    }
    MarkMsgRead(sel.msgId);
    StartSelFadeOut();
    return 1;
}
