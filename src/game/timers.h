// Per-frame timers, auto mode and menu pauses.
//
// UpdateTimers runs first in each active frame: the yes/no outcome, the script
// timer, the cursor's and the click-wait icon's animation frames, auto mode
// (the message goes on by itself after a time that grows with its length),
// timed text, the timed wait, and the latches that give held direction keys
// their repeat. The game keeps no game clock: a menu pause pushes every
// running start time forward by the time the menu was open.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"
#include "input/input.h"

struct AutoMode {
    int32_t on;          // auto mode is on
    int32_t armed;       // the message (or a wait) is complete: its time runs
    int32_t lengthUnits; // byte length of the current message text
    uint32_t armedSince; // ms when it was armed
};
// Read-only view of gAuto (game/game_blocks.h); written only by game/.
namespace view {
extern const AutoMode& gAuto;
} // namespace view

// Ms per text byte before auto mode dismisses a message, by the AutoMsg
// setting 1..10 (entry 0 is unused).
constexpr int32_t AUTO_MSG_MIN = 1;
constexpr int32_t AUTO_MSG_MAX = 10;
constexpr uint32_t AutoMsgTable[AUTO_MSG_MAX + 1] = {0, 7, 10, 20, 30, 40, 50, 55, 60, 65, 70};
// Ms per AutoMsg step that auto mode lets a click wait of the script last.
constexpr uint32_t AUTO_WAIT_STEP_MS = 250;

// The cursor kinds the cursor sheet has: frames of the animation and the hot
// spot inside the 32 x 32 cell.
constexpr int32_t CURSOR_KIND_COUNT = 1;
struct CursorKindInfo {
    int32_t frames;
    int32_t hotspot[2]; // x, y
};

struct CursorAnim {
    int32_t clickWaitFrames; // frames of the click-wait icon
    int32_t kind;            // the cursor animation kind, set by the script
    int32_t frame;
    uint32_t lastStep; // ms of the last animation step
    CursorKindInfo kinds[CURSOR_KIND_COUNT];
};
// Read-only view of gCursorAnim (game/game_blocks.h); written only by game/.
namespace view {
extern const CursorAnim& gCursorAnim;
} // namespace view

// Animation steps: at most one every ANIM_STEP_MIN_MS; the cursor frame moves
// by one per ANIM_STEP_UNIT_MS that passed.
constexpr uint32_t ANIM_STEP_MIN_MS = 200;
constexpr uint32_t ANIM_STEP_UNIT_MS = 50;

// The latches of the held directions: a set latch holds a held direction back
// until LATCH_REPEAT_MS after its press. Indexes: 0..3 the keys UP, DOWN,
// LEFT, RIGHT; 4..7 the pad's four directions in the same order; 8..11
// NUMPAD8, NUMPAD2, NUMPAD4, NUMPAD6.
constexpr int32_t PAD_LATCH_COUNT = 12;
constexpr int32_t LATCH_KEYS_FIRST = 0;
constexpr int32_t LATCH_PAD_FIRST = 4;
constexpr int32_t LATCH_NUMPAD_FIRST = 8;
constexpr uint32_t LATCH_REPEAT_MS = 300;
struct PadLatch {
    int32_t set;
    uint32_t time; // ms when it was set
};
// Read-only view of gPadLatch (game/game_blocks.h); written only by game/.
namespace view {
extern const PadLatch (&gPadLatch)[PAD_LATCH_COUNT];
} // namespace view

// A menu pause: from the first PauseTimers to the next ResumeTimers.
struct PauseState {
    uint32_t pauseStart; // ms when the pause began
    int32_t paused;
};
// Read-only view of gPause (game/game_blocks.h); written only by game/.
namespace view {
extern const PauseState& gPause;
} // namespace view

// Game set-up: auto mode off and no latch set.
void InitTimers();

// One frame's timers, in this order: the yes/no outcome, the script timer, the
// animation frames (not while the yes/no dialog or the popup menu is open),
// auto mode, timed text, the timed wait, the input latches.
void UpdateTimers(WndHandle window, uint32_t now);
// Adds elapsed + extra ms to every running start time: the script timer, the
// scene's animation tracks, moves, zooms, scrolls and glides, the transition
// and the effect animations. The wait instruction's start, auto mode's time,
// timed text and the animation frames are not moved.
void ShiftTimers(uint32_t elapsed, uint32_t extra);

// A menu opens: the running clocks stop (effect animations hold their frame).
// 1 when this call began the pause; a second call while paused does nothing
// and gives 0 (the pause stays with whoever began it).
int PauseTimers();
// The menu closes: every running start time moves by the pause plus extra ms.
// Without a pause nothing happens.
void ResumeTimers(uint32_t extra);
// The cursor animation's kind, frame and the hot spot (x, y) of its kind (a
// kind the sheet does not describe has kind 0's hot spot).
int32_t GetCursorKind();
int32_t GetCursorFrame();
const int32_t* GetCursorHotspot();
// Sets and clears the direction latches that give held keys their repeat; the
// end of each frame's key handling. A newly pressed direction sets its latch
// at now, a released one clears it; one pressed and released within the same
// snapshot leaves it clear.
void LatchPadButtons(const InputSnapshot* keys, const InputSnapshot* pad, uint32_t now);
// 1 when latch (0..11) is clear, so that its held direction acts: at its press
// and in every frame from LATCH_REPEAT_MS after it. 0 for another index.
int32_t IsLatchClear(int32_t latch);

// Auto mode on; off (its record cleared whole).
void StartAutoMode();
void StopAutoMode();
// A wait or a message is complete: auto mode's time runs from now.
void ArmAutoMode();
// A new message of lengthUnits bytes: auto mode waits for its end.
void DisarmAutoMode(int32_t lengthUnits);
// The kind of the cursor's animation, set by the script.
void SetCursorKind(int32_t kind);
// The player switches auto mode on or off; when the message text is already
// complete (msgComplete), its time runs from now.
void ToggleAutoMode(int32_t msgComplete, uint32_t now);
