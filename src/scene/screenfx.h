// The two whole-screen effects applied to the finished frame: the shake (a
// jolt of the picture, a horizontal or vertical wave, or a negative flash
// that inverts the picture on and off) and the colour flash that pulses a
// colour in and out over the picture.
#pragma once

#include <cstdint>

constexpr int32_t SHAKE_OFF = 0;
constexpr int32_t SHAKE_JOLT = 1;
constexpr int32_t SHAKE_WAVE_ROWS = 2; // horizontal wave: rows shifted
constexpr int32_t SHAKE_WAVE_COLS = 3; // vertical wave: columns shifted
constexpr int32_t SHAKE_NEGATIVE = 4;
// Entries of the jolt's offset tables, indexed by the phase.
constexpr int32_t SHAKE_JOLT_STEPS = 12;
// Frames of one half of the negative flash (inverted or normal).
constexpr int32_t SHAKE_NEGATIVE_STEPS = 4;

// Saved in game saves as 20 bytes.
struct ShakeState {
    int32_t type;  // SHAKE_OFF .. SHAKE_NEGATIVE; any other type draws nothing
    int32_t count; // repetitions left; 0 or less runs without end (waves: 0 dies out)
    int32_t phase; // position in the effect's cycle (a jolt: 0..11)
    int32_t param; // jolt: strength (offsets times param + 1); waves: target amplitude
    int32_t amp;   // waves: current amplitude
};
// Read-only view of gShake (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const ShakeState& gShake;
} // namespace view

// A coloured flash over the screen. Saved as 28 bytes (peak followed by 3
// zero bytes).
struct FlashState {
    uint32_t on;
    uint32_t additive; // blend the colour additively
    uint8_t peak;      // highest alpha
    uint32_t rising;   // the alpha is increasing
    int32_t alpha;     // 0..peak
    int32_t step;      // alpha change per frame
    uint32_t colour;   // COLORREF
};
// Read-only view of gFlash (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const FlashState& gFlash;
} // namespace view

// Starts a shake of type with count repetitions and param, from the start of
// its cycle.
void StartShake(int32_t type, int32_t count, int32_t param);
// Turns the shake off.
void StopShake();
// The player ends a shake or wave that still has repetitions to go (count
// >= 0) at once. 1 when one ended, 0 when none ran.
int32_t EndShakeByPlayer();
// Sets up a flash from alpha 0 (falling first): step per frame, peak,
// additive (nonzero) and its COLORREF; it is drawn only when on is nonzero.
void StartFlash(int32_t step, uint8_t peak, int32_t additive, uint32_t colour, int32_t on);
// Turns the flash off.
void StopFlash();

// Draws one step of the running shake and flash into SLOT_FRAME (through
// SLOT_TEMP, which is freed again) and advances them by frames (the flash by
// one step whatever frames is). 1 when the message window, blended over the
// frame, must be blended again over the changed picture; 0 when nothing runs,
// and while weather runs (the frame update then asks for the same itself).
int32_t ApplyScreenEffect(int32_t frames);
// 1 while a shake, wave, negative or flash is set (ApplyScreenEffect draws).
int32_t IsScreenEffectRunning();

// 1 when saved records can be used: a jolt's phase indexes its table, a
// wave's amplitude lies between 0 and its target, and the flash's alpha and
// step lie in 0..255, as the instructions and the frames leave them.
int32_t CheckScreenEffectRecords(const ShakeState& shake, const FlashState& flash);
