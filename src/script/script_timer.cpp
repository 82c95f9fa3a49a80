/*
 * Holds the script timer and the wait instruction's state, with read-only views for other folders;
 * the per-frame calls compare millisecond clock readings to end a timer or timed wait, and other
 * calls end a wait at once.
 */
#include "script/script_timer.h"
#include "script/script_blocks.h"

#include "sound/sndmgr.h"

ScriptTimer gScriptTimer;
const ScriptTimer& view::gScriptTimer = ::gScriptTimer;
ScriptWait gScriptWait;
const ScriptWait& view::gScriptWait = ::gScriptWait;

void UpdateScriptTimer(uint32_t now) {
    // The difference is read as signed, so the deadline counts as reached across the clock's wrap:
    // deadline 0xFFFFFFF0 and now 0x10 give 0x20, which is not negative.
    if (gScriptTimer.armed && static_cast<int32_t>(now - gScriptTimer.deadline) >= 0) {
        gScriptTimer.armed = 0;
        gScriptTimer.expired = 1;
    }
    if (gScriptTimer.wait && gScriptTimer.expired) {
        gScriptTimer.wait = 0;
    }
}

void EndTimedScriptWait(uint32_t now) {
    if (gScriptWait.active && gScriptWait.duration != 0 &&
        now - gScriptWait.start >= static_cast<uint32_t>(gScriptWait.duration)) {
        gScriptWait.active = 0;
    }
}

void EndScriptWait() {
    gScriptWait.active = 0;
}

void ShiftScriptTimer(uint32_t ms) {
    if (gScriptTimer.armed && !gScriptTimer.expired) {
        gScriptTimer.deadline += ms;
    }
}

void EndScriptWaitByPlayer() {
    if (gScriptWait.active) {
        StopAllVoices();
        gScriptWait.active = 0;
    }
}
