#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/consts.h"
#include "base/arc.h"
#include "gfx/slots.h"
#include "platform/plat_file.h"
#include "scene/anm.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "script/script.h"
#include "script/script_timer.h"
#include "sound/sndmgr.h"
#include "text/msg.h"

ScriptState gScript;
ScriptCallStack gCallStack;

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

// Opens the named script: the loose file in the current directory wins over
// the archive's entry. NULL when there is none or the name does not fit.
FILE* OpenScriptFile(const char* archive, const char* name, uint32_t* size) {
    // A name must fit the game save's record, or a load (or a return) could
    // never find the script again.
    if (name == nullptr || name[0] == '\0' || strlen(name) > SCRIPT_NAME_MAX) {
        return nullptr;
    }
    std::string fileName = std::string(name) + SCRIPT_EXT;
    *size = 0;
    if (PlatFindFile(fileName.c_str(), size)) {
        return PlatOpenFile(fileName.c_str(), "rb");
    }
    if (archive != nullptr && archive[0] != '\0') {
        return OpenArcEntry(1, fileName.c_str(), archive, size);
    }
    return nullptr;
}

} // namespace

int FindScriptSize(const char* archive, const char* name, uint32_t* size) {
    FILE* fp = OpenScriptFile(archive, name, size);
    if (fp == nullptr) {
        return 0;
    }
    fclose(fp);
    return 1;
}

int LoadScript(const char* archive, const char* name) {
    FreeScript();
    uint32_t size = 0;
    FILE* fp = OpenScriptFile(archive, name, &size);
    if (fp == nullptr) {
        return 0;
    }
    // One spare byte so an empty script still has a buffer.
    uint8_t* buffer = static_cast<uint8_t*>(malloc(size_t{size} + 1));
    if (buffer == nullptr) {
        fclose(fp);
        return 0;
    }
    size_t got = fread(buffer, 1, size, fp);
    fclose(fp);
    if (got != size) {
        free(buffer); // a short read is a damaged file, not a shorter script
        return 0;
    }
    for (uint32_t i = 0; i < size; i++) {
        buffer[i] = RotateByte(ROTATE_RIGHT, buffer[i], 2);
    }
    gScript.buffer = buffer;
    gScript.size = size;
    gScript.pc = 0;
    snprintf(gScript.name, sizeof gScript.name, "%s", name);
    gScript.brand = IsBrandScript(name);
    return 1;
}

int CallScript(const char* name) {
    if (gCallStack.depth >= CALL_STACK_DEPTH) {
        return 0;
    }
    ScriptFrame& frame = gCallStack.frame[gCallStack.depth];
    frame.scriptNo = static_cast<uint32_t>(gMsg.scriptNo);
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
    gMsg.scriptNo = static_cast<int32_t>(frame.scriptNo);
    gScript.pc = frame.returnOffset;
    return 1;
}

void AbortCalledScript(uint32_t /*now*/) {
    if (gTrans.active) {
        // Draw one more step and keep its picture as the shown scene.
        UpdateTrans();
        BltEntry list[2] = {
            {gScene.shownScene, SLOT_FRAME, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, 0},
            {BLT_LIST_END, 0, {}, {}, 0},
        };
        BltList(list);
    }
    gScriptTimer.wait = 0;
    gScene.movesRunning = 0;
    gTrans.active = 0;
    for (int channel = 0; channel < ABORT_SE_CHANNELS; channel++) {
        StopSnd(gSndMgr, channel, SND_SE);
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
