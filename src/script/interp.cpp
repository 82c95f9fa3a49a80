#include <cstdio>
#include <cstring>
#include <string>

#include "base/filefault.h"
#include "platform/plat_stderr.h"
#include "scene/anm.h"
#include "scene/effects.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "scene/scene_state.h"
#include "scene/trans.h"
#include "script/hooks.h"
#include "script/opcodes.h"
#include "script/ops.h"
#include "script/script.h"
#include "script/script_timer.h"
#include "script/se_entries.h"
#include "script/script_blocks.h"
#include "base/errtext.h"
#include "sound/sndmgr.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"

namespace {

// The sentences of the script error boxes, after the script's name in brackets.
// 未定義の命令を検出しました
const char kUndefinedOpText[] =
    "\x96\xA2\x92\xE8\x8B`\x82\xCC\x96\xBD\x97\xDF\x82\xF0\x8C\x9F\x8Fo\x82\xB5\x82\xDC\x82\xB5\x82"
    "\xBD";
// スクリプトの終端に到達しました
const char kEndOfScriptText[] = "\x83X\x83N\x83\x8A\x83v\x83g\x82\xCC\x8FI\x92[\x82\xC9\x93\x9E\x92"
                                "B\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// スクリプトが壊れています
const char kDamagedScriptText[] =
    "\x83X\x83N\x83\x8A\x83v\x83g\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7";

// A script loop without an instruction that ends the frame would hold the
// program forever; after this many instructions the frame ends anyway and the
// script goes on in the next one, so the window stays responsive.
constexpr uint32_t SCRIPT_STEPS_PER_FRAME = 1u << 20;
constexpr int32_t LIP_SYNC_CHANNEL = 0;

// The one line, for the game's maker, that says where in the running script
// it stopped and why: "tessivon: the script <name>.qsc <where>: <why>".
// `tessivon-kit asm --list` gives the offset of every line of the script's
// source. A line the same as the one before is not said again (the box of an
// undefined instruction met while a transition runs shows again at its end).
void PrintScriptFault(const char* where, const char* why) {
    static std::string last;
    std::string line = std::string("tessivon: the script ") + gScript.name + SCRIPT_EXT + " " +
                       where + ": " + why + "\n";
    if (line != last) {
        last = line;
        PlatWriteErr(line);
    }
}

// The undefined instruction and the end of the file: the box, then the quit
// unless a transition still runs (the gate then holds the script and the same
// instruction shows its box again once the transition is over). Either way
// the run now ends as a failure. An undefined instruction also gets its line:
// the script's bytes there, or a save made before the script changed, which
// puts the script's place where no instruction starts.
void ReportScriptStop(const ScriptCtx& ctx, uint8_t opcode) {
    const char* sentence = opcode == OP_END_OF_FILE ? kEndOfScriptText : kUndefinedOpText;
    if (opcode != OP_END_OF_FILE) {
        char where[48];
        char why[96];
        snprintf(where, sizeof where, "has no instruction at 0x%04x", gScript.pc);
        snprintf(why, sizeof why, "its byte there, 0x%02x, starts none", opcode);
        PrintScriptFault(where, why);
    }
    ShowMessageBox(ctx.window, MB_OK, GetErrorText(IDS_SCRIPT_ERROR), "[%s]%s", gScript.name,
                   sentence);
    NoteFatalError();
    if (!view::gTrans.active) {
        QuitGame(ctx.window);
    }
}

OpTable MakeOpTable() {
    OpTable table = {};
    InstallSceneOps(table);
    InstallFlowOps(table);
    InstallSystemOps(table);
    InstallTextOps(table);
    InstallSoundOps(table);
    InstallEffectOps(table);
    InstallPicsOps(table);
    InstallMovieOps(table);
    return table;
}

// The name of each opcode's instruction; NULL for an opcode without one.
const char* gOpNames[256];

} // namespace

void InstallOp(OpTable& table, uint8_t opcode, OpHandler run, const char* name) {
    table.handlers[opcode] = run;
    table.names[opcode] = name;
}

// The handler of each opcode; every opcode without one takes the
// undefined-instruction path.
OpHandler gOpHandlers[256];
const OpHandler (&view::gOpHandlers)[256] = ::gOpHandlers;
static const bool gOpHandlersInstalled = [] {
    OpTable table = MakeOpTable();
    memcpy(gOpHandlers, table.handlers, sizeof gOpHandlers);
    memcpy(gOpNames, table.names, sizeof gOpNames);
    return true;
}();

const char* GetOpName(uint8_t opcode) {
    return gOpNames[opcode] != nullptr ? gOpNames[opcode] : "an undefined instruction";
}

void ReportDamagedScript(WndHandle window, uint32_t at, const char* why) {
    char where[96];
    const char* name =
        gScript.buffer != nullptr && at < gScript.size ? GetOpName(gScript.buffer[at]) : "its end";
    snprintf(where, sizeof where, "is damaged at 0x%04x (%s)", at, name);
    PrintScriptFault(where, why);
    if (!IsQuitConfirmed()) {
        ShowMessageBox(window, MB_OK, GetErrorText(IDS_SCRIPT_ERROR), "[%s]%s", gScript.name,
                       kDamagedScriptText);
    }
    QuitGameOnError(window);
}

ScriptHooks gScriptHooks;
const ScriptHooks& view::gScriptHooks = ::gScriptHooks;

void SetScriptHooks(const ScriptHooks& hooks) {
    gScriptHooks = hooks;
}

namespace {

int32_t IsGameScreenOpen() {
    return gScriptHooks.isScreenOpen();
}

} // namespace

int ScriptBusy() {
    // Both are asked in every frame that reaches the gate, in this order: the
    // first also retires the sound effects that have finished.
    int seWaiting = PollSeWaits();
    int anmWaiting = IsAnmWaiting();
    return seWaiting || anmWaiting || IsSceneAnimating() || IsGameScreenOpen() ||
           gScriptWait.active || gScriptTimer.wait || IsMsgWaiting();
}

namespace {
uint32_t gScriptStepCount; // instructions dispatched by RunScript so far
} // namespace

uint32_t GetScriptStepCount() {
    return gScriptStepCount;
}

int RunScript(WndHandle window, InputMode mode, uint32_t now) {
    if (gScript.buffer == nullptr) {
        return 0;
    }
    DismissSkippedMsg();
    if (gScript.voiceStarted && gScript.lipSyncOn &&
        !IsSndPlaying(view::gSndMgr, LIP_SYNC_CHANNEL, SND_VOICE)) {
        RequestTrackStop(gScript.lipSyncLayer, gScript.lipSyncTrack);
    }
    if (ScriptBusy()) {
        return 1;
    }

    ScriptCtx ctx{window, mode, now};
    for (uint32_t steps = 0;; steps++) {
        if (steps >= SCRIPT_STEPS_PER_FRAME) {
            return 1;
        }
        // Runs of conditionals are evaluated here, without dispatch.
        while (gOpHandlers[OP_IF] != nullptr && gScript.pc < gScript.size &&
               gScript.buffer[gScript.pc] == OP_IF) {
            ++gScriptStepCount;
            gScript.stepAt = gScript.pc;
            if (gOpHandlers[OP_IF](ctx) == OP_FAIL) {
                return 0;
            }
            if (++steps >= SCRIPT_STEPS_PER_FRAME) {
                return 1;
            }
        }
        if (gScript.pc >= gScript.size) {
            // Running off the end of the file: the script is damaged, at the
            // instruction that went on past its end when one did.
            if (gScript.stepAt < gScript.size) {
                ReportDamagedScript(window, gScript.stepAt,
                                    "it goes on past the end of the script, where no "
                                    "instruction follows");
            } else {
                ReportDamagedScript(window, gScript.pc, "the script goes on past its end");
            }
            return 0;
        }
        uint8_t opcode = gScript.buffer[gScript.pc];
        OpHandler handler = gOpHandlers[opcode];
        if (handler == nullptr || opcode == OP_END_OF_FILE) {
            ReportScriptStop(ctx, opcode);
            gScript.lastOpcode = opcode;
            return 1;
        }
        ++gScriptStepCount;
        gScript.stepAt = gScript.pc;
        // A file the instruction fails to use is told from the note: one an
        // earlier instruction left must not be blamed.
        ClearFileFault();
        OpResult result = handler(ctx);
        if (result == OP_FAIL) {
            return 0;
        }
        if (opcode != OP_VOICE2) {
            gScript.lastOpcode = opcode;
        }
        if (result == OP_END_FRAME) {
            return 1;
        }
        if (gScript.buffer == nullptr) {
            return 0;
        }
    }
}
