// The movie instruction: it starts a movie full screen or over the scene; a
// movie that cannot be opened or played is reported and the script goes on
// in the next frame.
#include <cstdio>

#include "scene/movie.h"
#include "script/opcodes.h"
#include "script/ops.h"
#include "script/script.h"
#include "script/script_error.h"
#include "script/script_blocks.h"
#include "base/cfg.h"
#include "text/msg.h"
#include "text/msgwnd.h"

namespace {

constexpr int32_t MOVIE_FROM_INSTALL_DIR = 2; // the InstallType that reads movies from InstallDir

OpResult RunMovie(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int8_t mode = ReadS8(r);
    const char* name = ReadStr(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScript.pc = r.pos;
    CancelMsgSkip();
    const char* base =
        GetInstallType() == MOVIE_FROM_INSTALL_DIR ? GetInstallDir() : GetInstallSrc();
    char path[MOVIE_PATH_SIZE * 2];
    snprintf(path, sizeof path, "%s\\%s", base, name);
    switch (StartMovie(path, mode)) {
    case MOVIE_OPEN_FAILED:
        ReportScriptError(ctx.window, SCRIPT_ERROR_FILE_OPEN, path);
        return OP_FAIL;
    case MOVIE_PLAY_FAILED:
        ReportScriptError(ctx.window, SCRIPT_ERROR_MOVIE, nullptr);
        return OP_FAIL;
    case MOVIE_STARTED:
        break;
    }
    HideMsgWnd();
    return OP_END_FRAME;
}

} // namespace

void InstallMovieOps(OpTable& table) {
    InstallOp(table, OP_MOVIE, RunMovie, "OP_MOVIE");
}
