#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/consts.h"
#include "base/arc.h"
#include "gfx/slots.h"
#include "scene/anm.h"
#include "scene/layers.h"
#include "scene/scene_state.h"
#include "scene/trans.h"
#include "script/script.h"
#include "script/script_timer.h"
#include "script/script_blocks.h"
#include "sound/sndmgr.h"
#include "text/msg.h"

ScriptState gScript;
const ScriptState& view::gScript = ::gScript;
ScriptCallStack gCallStack;
const ScriptCallStack& view::gCallStack = ::gCallStack;

namespace {

// Scripts the player may skip with a click or a key.
const char* const kBrandScripts[] = {"brand"};

constexpr int ABORT_SE_CHANNELS = 5;

int IsBrandScript(const char* name) {
    for (const char* brand : kBrandScripts) {
        if (strcasecmp(name, brand) == 0) {
            return 1;
        }
    }
    return 0;
}

} // namespace

uint8_t RotateByte(int direction, uint8_t value, int count) {
    count &= 7;
    if (count == 0) {
        return value;
    }
    if (direction == ROTATE_LEFT) {
        return static_cast<uint8_t>((value << count) | (value >> (8 - count)));
    }
    return static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

void FreeScript() {
    free(gScript.buffer);
    gScript.buffer = nullptr;
}

namespace {

// The file name of the named script: the loose file in the current directory
// of that name wins over the archive's entry. 0 when there is no name or it
// does not fit the game save's record, since a load (or a return) could never
// find the script again.
int GetScriptFileName(const char* name, std::string* fileName) {
    if (name == nullptr || name[0] == '\0' || strlen(name) > SCRIPT_NAME_MAX) {
        return 0;
    }
    *fileName = std::string(name) + SCRIPT_EXT;
    return 1;
}

} // namespace

int FindScriptSize(const char* archive, const char* name, uint32_t* size) {
    std::string fileName;
    if (!GetScriptFileName(name, &fileName)) {
        return 0;
    }
    FILE* fp = OpenLooseOrArcEntry(fileName.c_str(), archive, size);
    if (fp == nullptr) {
        return 0;
    }
    fclose(fp);
    return 1;
}

int LoadScript(const char* archive, const char* name) {
    FreeScript();
    std::string fileName;
    if (!GetScriptFileName(name, &fileName)) {
        return 0;
    }
    // A short read is a damaged file, not a shorter script: nothing loads.
    uint32_t size = 0;
    uint8_t* buffer = ReadLooseOrArcFile(fileName.c_str(), archive, &size);
    if (buffer == nullptr) {
        return 0;
    }
    for (uint32_t i = 0; i < size; i++) {
        buffer[i] = RotateByte(ROTATE_RIGHT, buffer[i], 2);
    }
    gScript.buffer = buffer;
    gScript.size = size;
    gScript.pc = 0;
    gScript.stepAt = SCRIPT_NO_STEP;
    snprintf(gScript.name, sizeof gScript.name, "%s", name);
    gScript.brand = IsBrandScript(name);
    return 1;
}

int ResumeScript(const char* archive, const char* name, uint32_t pc) {
    if (!LoadScript(archive, name) || pc > gScript.size) {
        return 0;
    }
    gScript.pc = pc;
    return 1;
}

int CallScript(const char* name) {
    if (gCallStack.depth >= CALL_STACK_DEPTH) {
        return 0;
    }
    ScriptFrame& frame = gCallStack.frame[gCallStack.depth];
    frame.scriptNo = static_cast<uint32_t>(view::gMsg.scriptNo);
    frame.returnOffset = gScript.pc;
    memcpy(frame.name, gScript.name, sizeof frame.name);
    if (!LoadScript(SCRIPT_ARCHIVE, name)) {
        return 0;
    }
    gCallStack.depth++;
    return 1;
}

int ReturnScript() {
    if (gCallStack.depth == 0) {
        return 0;
    }
    gCallStack.depth--;
    const ScriptFrame& frame = gCallStack.frame[gCallStack.depth];
    char name[SCRIPT_NAME_SIZE];
    memcpy(name, frame.name, sizeof name);
    name[SCRIPT_NAME_SIZE - 1] = '\0';
    if (!LoadScript(SCRIPT_ARCHIVE, name)) {
        return 0;
    }
    // The caller's file may have changed since the call: an offset that no
    // longer lies inside it is a damaged script, found by the interpreter at
    // its next read.
    SetMsgScriptNo(static_cast<int32_t>(frame.scriptNo));
    gScript.pc = frame.returnOffset;
    return 1;
}

void AbortCalledScript(uint32_t /*now*/) {
    StopSceneMotion();
    gScriptTimer.wait = 0;
    for (int channel = 0; channel < ABORT_SE_CHANNELS; channel++) {
        StopSnd(view::gSndMgr, channel, SND_SE);
    }
    ClearAnmWaits();
    StopAllVoices();
    ReturnScript();
}

void StopLipSync() {
    if (gScript.lipSyncOn) {
        gScript.lipSyncOn = 0;
        gScript.voiceStarted = 0;
        RequestTrackStop(gScript.lipSyncLayer, gScript.lipSyncTrack);
    }
}

void ClearLipSync() {
    gScript.voiceStarted = 0;
    gScript.lipSyncOn = 0;
    gScript.lipSyncLayer = 0;
    gScript.lipSyncTrack = 0;
}
