#include "game/timers.h"

#include "base/cfg.h"
#include "game/input_holder.h"
#include "game/resident.h"
#include "game/sysmenu.h"
#include "game/screens.h"
#include "game/yesno.h"
#include "game/game_blocks.h"
#include "platform/plat_clock.h"
#include "platform/plat_window.h"
#include "scene/effects.h"
#include "scene/scene_state.h"
#include "scene/trans.h"
#include "script/script_timer.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/msgwnd.h"

AutoMode gAuto;
const AutoMode& view::gAuto = ::gAuto;
CursorAnim gCursorAnim = {6, 0, 0, 0, {{1, {0, 0}}}};
const CursorAnim& view::gCursorAnim = ::gCursorAnim;
PadLatch gPadLatch[PAD_LATCH_COUNT];
const PadLatch (&view::gPadLatch)[PAD_LATCH_COUNT] = ::gPadLatch;
PauseState gPause;
const PauseState& view::gPause = ::gPause;

namespace {

// The key snapshot's bits of the latched directions, in latch order: UP,
// DOWN, LEFT, RIGHT, then NUMPAD8, NUMPAD2, NUMPAD4, NUMPAD6. The pad's four
// directions are its bits 0..3.
constexpr int32_t kArrowKeyBits[4] = {0, 1, 2, 3};
constexpr int32_t kNumpadKeyBits[4] = {22, 16, 18, 20};
constexpr int32_t kPadDirBits[4] = {0, 1, 2, 3};

// The cursor kind's table entry; a kind the sheet does not describe is taken
// as kind 0, so a script's kind never reads outside the table.
const CursorKindInfo& GetCursorKindInfo() {
    int32_t kind = gCursorAnim.kind;
    return gCursorAnim.kinds[kind >= 0 && kind < CURSOR_KIND_COUNT ? kind : 0];
}

// The AutoMsg setting within 1..10: a missing value (0) or one out of range
// takes the nearest end, so the table is never read outside.
int32_t GetAutoMsgLevel() {
    int32_t level = GetAutoMsg();
    if (level < AUTO_MSG_MIN) {
        return AUTO_MSG_MIN;
    }
    return level > AUTO_MSG_MAX ? AUTO_MSG_MAX : level;
}

// The cursor's and the click-wait icon's frames, at most one step every
// ANIM_STEP_MIN_MS.
void StepAnimFrames(uint32_t now) {
    uint32_t elapsed = now - gCursorAnim.lastStep;
    if (elapsed <= ANIM_STEP_MIN_MS) {
        return;
    }
    int64_t steps = elapsed / ANIM_STEP_UNIT_MS;
    gCursorAnim.lastStep = now;
    int64_t frames = GetCursorKindInfo().frames;
    if (gCursorAnim.frame < frames - steps) {
        gCursorAnim.frame += static_cast<int32_t>(steps);
    } else {
        gCursorAnim.frame = 0;
    }
    AdvanceClickWaitFrame(gCursorAnim.clickWaitFrames);
}

// Auto mode waits while anything covers the message or holds the game: the
// window minimised, a screen, menu or dialog open, a transition, the quit
// question, or the message window hidden by the player. Its clock runs on.
int32_t IsAutoModeHeld() {
    return PlatIsMinimised() || GetInputHolder() != INPUT_HOLDER_GAME || IsTransActive() ||
           gScreens.askQuit || IsMsgHidden();
}

void RunAutoMode(uint32_t now) {
    if (!gAuto.on || !gAuto.armed || IsAutoModeHeld()) {
        return;
    }
    uint32_t elapsed = now - gAuto.armedSince;
    uint32_t level = static_cast<uint32_t>(GetAutoMsgLevel());
    if (!view::gScriptWait.active) {
        uint32_t delay = AutoMsgTable[level] * static_cast<uint32_t>(gAuto.lengthUnits);
        if (elapsed >= delay && IsAnyVoicePlaying() != 1) {
            DismissMsg();
        }
    } else if (view::gScriptWait.duration == 0) {
        if (elapsed >= level * AUTO_WAIT_STEP_MS) {
            EndScriptWait();
        }
    }
}

// A latch set more than LATCH_REPEAT_MS ago is cleared: its held direction
// acts again in every frame.
void ReleaseLatches(uint32_t now) {
    for (PadLatch& latch : gPadLatch) {
        if (latch.set && now - latch.time > LATCH_REPEAT_MS) {
            latch.set = 0;
        }
    }
}

void LatchBits(const InputSnapshot* snapshot, const int32_t (&bits)[4], int32_t first,
               uint32_t now) {
    for (int32_t i = 0; i < 4; i++) {
        uint32_t bit = 1u << bits[i];
        PadLatch& latch = gPadLatch[first + i];
        if (snapshot->pressed & bit) {
            latch.set = 1;
            latch.time = now;
        }
        if (snapshot->released & bit) {
            latch.set = 0;
        }
    }
}

} // namespace

void InitTimers() {
    gAuto = {};
    for (PadLatch& latch : gPadLatch) {
        latch = {};
    }
}

void UpdateTimers(WndHandle window, uint32_t now) {
    HandleYesnoResult(window);
    UpdateScriptTimer(now);
    if (!gYesno.open && !IsSysmenuOpen()) {
        StepAnimFrames(now);
    }
    RunAutoMode(now);
    EndTimedMsg();
    EndTimedScriptWait(now);
    ReleaseLatches(now);
}

void ShiftTimers(uint32_t elapsed, uint32_t extra) {
    uint32_t d = elapsed + extra;
    ShiftScriptTimer(d);
    // The scene's clocks: animation tracks, layer moves, zoom animations, the
    // small screen's scroll and move, the overlay picture's glide and the
    // transition resume where they stood.
    ShiftSceneClocks(d);
    ShiftEffectTimes(view::gEffectSet, d);
}

int PauseTimers() {
    if (gPause.paused) {
        return 0;
    }
    SetEffectsFrozen(view::gEffectSet, 1);
    gPause.pauseStart = PlatGetTime();
    gPause.paused = 1;
    return 1;
}

void ResumeTimers(uint32_t extra) {
    if (!gPause.paused) {
        return;
    }
    ShiftTimers(PlatGetTime() - gPause.pauseStart, extra);
    SetEffectsFrozen(view::gEffectSet, 0);
    gPause.paused = 0;
}

int32_t GetCursorKind() {
    return gCursorAnim.kind;
}

int32_t GetCursorFrame() {
    return gCursorAnim.frame;
}

const int32_t* GetCursorHotspot() {
    return GetCursorKindInfo().hotspot;
}

void LatchPadButtons(const InputSnapshot* keys, const InputSnapshot* pad, uint32_t now) {
    LatchBits(keys, kArrowKeyBits, LATCH_KEYS_FIRST, now);
    LatchBits(pad, kPadDirBits, LATCH_PAD_FIRST, now);
    LatchBits(keys, kNumpadKeyBits, LATCH_NUMPAD_FIRST, now);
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

int32_t IsLatchClear(int32_t latch) {
    if (latch < 0 || latch >= PAD_LATCH_COUNT) {
        return 0;
    }
    return gPadLatch[latch].set ? 0 : 1;
}

void ToggleAutoMode(int32_t msgComplete, uint32_t now) {
    gAuto.on = gAuto.on ? 0 : 1;
    if (msgComplete) {
        gAuto.armedSince = now;
        gAuto.armed = 1;
    }
}
