/*
 * Puts the script's shared state into start values at game set-up and the return to the title, and
 * frees the loaded script at the end; only InitScriptState also zeroes the script's size, position
 * and name.
 */
#include "script/script_state.h"

#include <cstring>

#include "script/ops_sound.h"
#include "script/script.h"
#include "script/script_timer.h"
#include "script/se_entries.h"
#include "script/script_blocks.h"

void InitScriptState() {
    gBgm = {};
    gScriptTimer = {};
    ClearLipSync();
    gCallStack = {};
    memset(gSeEntries, 0, sizeof gSeEntries);
    FreeScript();
    gScript.size = 0;
    gScript.pc = 0;
    memset(gScript.name, 0, sizeof gScript.name);
}

void ResetScriptState() {
    // Only the playing flag drops; the rest of gBgm is kept, unlike in InitScriptState.
    gBgm.playing = 0;
    gCallStack = {};
    gScriptTimer = {};
    ClearLipSync();
    memset(gSeEntries, 0, sizeof gSeEntries);
}

void ReleaseScriptState() {
    FreeScript();
}
