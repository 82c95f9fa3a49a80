// Script files, the call stack and the interpreter.
//
// A script is a compiled byte-code file (name + ".qsc"), loose in the current
// directory or in RIO.ARC. Every byte is stored rotated left by 2 bits; the
// loader turns them back. One script runs at a time; calls nest 8 deep.
#pragma once

#include <cstdint>

#include "base/consts.h"
#include "input/input.h"
#include "base/wnd_handle.h"

constexpr const char* SCRIPT_EXT = ".qsc";
constexpr int SCRIPT_NAME_SIZE = 16;
// The longest script name: a game save keeps the name in 13 bytes with its
// NUL, so a longer one could never be loaded back.
constexpr int SCRIPT_NAME_MAX = 12;
constexpr int CALL_STACK_DEPTH = 8;
constexpr uint32_t SCRIPT_NO_STEP = UINT32_MAX;

struct ScriptState {
    uint8_t* buffer; // the decoded bytes of the running script; NULL when none
    uint32_t size;
    uint32_t pc; // offset of the next instruction from byte 0
    char name[SCRIPT_NAME_SIZE];
    int32_t brand;      // the running script is one the player may skip
    uint8_t lastOpcode; // the opcode of the instruction executed last
    // The offset of the instruction dispatched last in this script, which a
    // run off its end names; SCRIPT_NO_STEP until one is dispatched.
    uint32_t stepAt;
    int32_t voiceStarted;
    int32_t lipSyncOn;
    int32_t lipSyncLayer;
    int32_t lipSyncTrack;
};
// Read-only view of gScript (script/script_blocks.h); written only by script/.
namespace view {
extern const ScriptState& gScript;
} // namespace view

struct ScriptFrame {
    uint32_t scriptNo;     // the caller's script number
    uint32_t returnOffset; // the instruction after the call, from byte 0
    char name[SCRIPT_NAME_SIZE];
};

struct ScriptCallStack {
    uint32_t depth; // 0..8
    ScriptFrame frame[CALL_STACK_DEPTH];
};
// Read-only view of gCallStack (script/script_blocks.h); written only by script/.
namespace view {
extern const ScriptCallStack& gCallStack;
} // namespace view

enum RotateDirection {
    ROTATE_LEFT = 0,
    ROTATE_RIGHT = 1,
};

// Makes the named script the running one, at byte 0: the loose file in the
// current directory wins over the archive's entry. 1 loaded, 0 failed (and
// then no script is loaded); an empty name or one longer than
// SCRIPT_NAME_MAX bytes names no script.
int LoadScript(const char* archive, const char* name);
// Finds the named script the way LoadScript does, without loading it: its
// size in bytes. 1 found, 0 not (nothing of the running script changes).
int FindScriptSize(const char* archive, const char* name, uint32_t* size);
// Frees the running script's buffer.
void FreeScript();
// Loads the named script as LoadScript does and resumes it at pc (a loaded
// game), which may be the script's very end. 0 when it cannot be loaded or pc
// lies past its end; the script is then left as LoadScript left it.
int ResumeScript(const char* archive, const char* name, uint32_t pc);
// Rotates an 8-bit value left (direction 0) or right by count bits.
uint8_t RotateByte(int direction, uint8_t value, int count);
int CallScript(const char* name);
int ReturnScript();
// Ends the running called script at once and returns to its caller.
void AbortCalledScript(uint32_t now);

// Runs the script for one frame. 1 when the frame ended normally (also when
// the script waits), 0 when no script is loaded or after a fatal error.
int RunScript(WndHandle window, InputMode mode, uint32_t now);
// How many instructions RunScript has dispatched so far (conditionals
// included): an unchanged count means no instruction ran in between.
uint32_t GetScriptStepCount();
// 1 while something the script waits for still runs.
int ScriptBusy();

// Ends the lip sync of the voice the script started (its mouth track is asked
// to stop), when one runs: a replayed voice takes its place.
void StopLipSync();
// Forgets the voice the script started and its lip sync (layer and track 0)
// without touching the mouth track: the voices were stopped or are gone.
void ClearLipSync();
