// Screen effects and the HUD; the effect animations (effect_anim.h) and the
// weather (weather.h) are included for the frame update's callers.
//
// Not built yet: all but the records (the shake's type and repetition count
// are read by the script's wait gate and the frame update); the per-frame
// calls draw nothing meanwhile.
#pragma once

#include <cstdint>

#include "gfx/qip.h"
#include "gfx/surface.h"
#include "scene/effect_anim.h"
#include "scene/weather.h"

// Saved in game saves as 20 bytes.
struct ShakeState {
    int32_t type;  // 0 off, 1 shake, 2 and 3 waves, 4 negative flash
    int32_t count; // repetitions left
    int32_t phase; // position in the effect's cycle
    int32_t param; // shake: strength; waves: target amplitude in pixels
    int32_t amp;   // waves: current amplitude
};
extern ShakeState gShake;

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
extern FlashState gFlash;

// The player ends a shake or wave that still has repetitions to go (count
// >= 0) at once. 1 when one ended, 0 when none ran.
int32_t EndShakeByPlayer();

// Applies the running screen effect to the frame. Not built yet: nothing.
void ApplyScreenEffect(int32_t frames);
// Draws the HUD gauges and the TV frame. Not built yet: nothing.
void DrawHudAndTvFrame();
