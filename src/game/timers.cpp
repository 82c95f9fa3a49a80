#include "game/timers.h"

#include "base/not_built.h"
#include "game/yesno.h"
#include "platform/plat_clock.h"
#include "scene/anm.h"
#include "scene/layers.h"
#include "scene/scene_state.h"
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

    UpdateScriptTimers(now);
    EndTimedMsg();
}

// Not built yet: the clocks of the small screen, the overlay picture and the
// effect animations, whose areas do not run them yet either.
void ShiftTimers(uint32_t elapsed, uint32_t extra) {
    NOT_BUILT_YET("small screen, overlay picture and effect clocks");
    uint32_t d = elapsed + extra;
    ShiftScriptTimer(d);
    // The scene's clocks: layer moves, zoom animations, animation tracks and
    // the transition resume where they stood.
    ShiftSceneClocks(d);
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

// Not built yet: nothing pauses.
void PauseTimers() {
    NOT_BUILT_YET();
}

// Not built yet: nothing resumes.
void ResumeTimers(uint32_t /*extra*/) {
    NOT_BUILT_YET();
}

int32_t GetCursorKind() {
    return gCursorAnim.kind;
}

int32_t GetCursorFrame() {
    return gCursorAnim.frame;
}

const int32_t* GetCursorHotspot() {
    static const int32_t hotspot[2] = {0, 0};
    return hotspot;
}

// Not built yet: no latch is ever set, so held keys do not repeat.
void LatchPadButtons(const InputSnapshot* /*keys*/, const InputSnapshot* /*pad*/,
                     uint32_t /*now*/) {
    NOT_BUILT_YET();
}

int32_t IsLatchClear(int32_t /*latch*/) {
    return 1;
}

void ToggleAutoMode(int32_t msgComplete, uint32_t now) {
    gAuto.on = gAuto.on ? 0 : 1;
    if (msgComplete) {
        gAuto.armedSince = now;
        gAuto.armed = 1;
    }
}
