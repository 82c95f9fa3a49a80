// The script timer and the timed wait of the script.
#pragma once

#include <cstdint>

struct ScriptTimer {
    int32_t wait;      // the script waits for the timer
    int32_t armed;     // the timer runs
    int32_t expired;   // the deadline was reached
    uint32_t start;    // ms when the timer was started
    uint32_t deadline; // ms when it expires
};
// Read-only view of gScriptTimer (script/script_blocks.h); written only by script/.
namespace view {
extern const ScriptTimer& gScriptTimer;
} // namespace view

struct ScriptWait {
    int32_t active;   // a wait instruction holds the script
    uint32_t start;   // ms when a timed wait began
    int32_t duration; // ms of a timed wait; 0 waits for a click
};
// Read-only view of gScriptWait (script/script_blocks.h); written only by script/.
namespace view {
extern const ScriptWait& gScriptWait;
} // namespace view

// Once per frame: the script timer expires at its deadline (its expired flag
// stays set until the next start) and a wait for it ends.
void UpdateScriptTimer(uint32_t now);
// Once per frame: a timed wait ends once its time has passed. The duration is
// compared as an unsigned number, so a negative one never ends by time.
void EndTimedScriptWait(uint32_t now);
// The wait instruction's wait ends now (auto mode's delay for a click wait
// has passed); the script goes on.
void EndScriptWait();
// Moves a running script timer's deadline on by ms (the game was paused).
void ShiftScriptTimer(uint32_t ms);
// The player ends the wait instruction's wait (timed or not), when one holds
// the script: the voices stop and the script goes on.
void EndScriptWaitByPlayer();
