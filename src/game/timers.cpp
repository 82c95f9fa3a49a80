#include "game/timers.h"

#include "base/not_built.h"
#include "game/yesno.h"
#include "platform/plat_clock.h"
#include "scene/anm.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "script/script_timer.h"
#include "text/msg.h"

AutoMode gAuto;
CursorAnim gCursorAnim = {6, 0, 0, 0};

// Not built yet: the animation frames (the cursor's and the click-wait icon's
// stay where they are), auto mode (it never fires) and the input latches.
void UpdateTimers(WndHandle window, uint32_t now) {
    NOT_BUILT_YET("animation frames, auto mode, input latches");
    HandleYesnoResult(window);

    // The script timer expires at its deadline; its expired flag stays set
    // until the next start, and a wait for it ends.
    if (gScriptTimer.armed && static_cast<int32_t>(now - gScriptTimer.deadline) >= 0) {
        gScriptTimer.armed = 0;
        gScriptTimer.expired = 1;
    }
    if (gScriptTimer.wait && gScriptTimer.expired) {
        gScriptTimer.wait = 0;
    }

    // Timed text ends by itself once it is fully revealed.
    if (gMsg.timed && gMsg.complete && gMsg.waiting) {
        gMsg.active = 0;
        gMsg.waiting = 0;
        gMsg.timed = 0;
    }

    // A timed wait ends when its time has passed. The duration is compared as
    // an unsigned number, so a negative one never ends by time.
    if (gScriptWait.active && gScriptWait.duration != 0 &&
        now - gScriptWait.start >= static_cast<uint32_t>(gScriptWait.duration)) {
        gScriptWait.active = 0;
    }
}

// Not built yet: the clocks of the small screen, the overlay picture and the
// effect animations, whose areas do not run them yet either.
void ShiftTimers(uint32_t elapsed, uint32_t extra) {
    NOT_BUILT_YET("small screen, overlay picture and effect clocks");
    uint32_t d = elapsed + extra;
    if (gScriptTimer.armed && !gScriptTimer.expired) {
        gScriptTimer.deadline += d;
    }
    // The scene's clocks: layer moves, zoom animations, animation tracks and
    // the transition resume where they stood.
    if (gScene.movesRunning) {
        gScene.moveStart += d;
    }
    if (gScene.zoomAnimsRunning) {
        gScene.zoomStart += d;
    }
    for (int32_t l = 0; l < ANM_LAYER_COUNT; l++) {
        for (int32_t k = 0; k < ANM_TRACK_COUNT; k++) {
            if (gAnms[l].state[k].running) {
                gAnms[l].state[k].startMs += d;
            }
        }
    }
    if (gTrans.active) {
        gTrans.start += d;
    }
}

void StartAutoMode() {
    gAuto.on = 1;
}

void StopAutoMode() {
    gAuto = {};
}

void ArmAutoMode() {
    gAuto.armed = 1;
    gAuto.armedSince = PlatGetTime();
}

void DisarmAutoMode(int32_t lengthUnits) {
    gAuto.armed = 0;
    gAuto.lengthUnits = lengthUnits;
}

void SetCursorKind(int32_t kind) {
    gCursorAnim.kind = kind;
}
