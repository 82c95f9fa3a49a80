// Per-frame timers, auto mode and menu pauses.
//
// Built so far: the yes/no outcome, the script timer, the timed wait and
// timed text of UpdateTimers, and the script timer's and the scene's clocks
// in ShiftTimers.
// Not built yet: the animation frames, auto mode, the input latches, the menu
// pauses and the clocks of the areas not built yet; UpdateTimers and
// ShiftTimers say so at their first call.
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
extern AutoMode gAuto;

struct CursorAnim {
    int32_t clickWaitFrames;
    int32_t kind; // the cursor animation kind, set by the script
    int32_t frame;
    uint32_t lastStep;
};
extern CursorAnim gCursorAnim;

// One frame's timers, in this order: the yes/no outcome, the script timer, the
// animation frames, auto mode, timed text, the timed wait, the input latches.
void UpdateTimers(WndHandle window, uint32_t now);
// Adds elapsed + extra ms to every running start time (menu pauses, inactive
// periods).
void ShiftTimers(uint32_t elapsed, uint32_t extra);

// A menu opens: the running clocks stop (effect animations hold their frame).
// A second call while paused does nothing.
void PauseTimers();
// The menu closes: every running start time moves by the pause plus extra ms.
// Without a pause nothing happens.
void ResumeTimers(uint32_t extra);
// The cursor animation's kind, frame and the hot spot (x, y) of its kind.
int32_t GetCursorKind();
int32_t GetCursorFrame();
const int32_t* GetCursorHotspot();
// Sets and clears the direction latches that give held keys their repeat; the
// end of each frame's key handling.
void LatchPadButtons(const InputSnapshot* keys, const InputSnapshot* pad, uint32_t now);
// 1 when the direction with latch index latch (0..11) is held and repeats
// (its latch is clear).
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
