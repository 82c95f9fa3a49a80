// Screen effects, weather, the HUD and the effect animations.
//
// Not built yet: the shake record's type and repetition count (read by the
// script's wait gate and the frame update) and placeholders of the per-frame
// calls, which draw nothing until their areas exist.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

struct ShakeState {
    int32_t type;  // 0 off, 1 shake, 2 and 3 waves, 4 negative flash
    int32_t count; // repetitions left
};
extern ShakeState gShake;

// The effect animations; NULL until they are built.
struct EffectSet;
extern EffectSet* gEffectSet;

// Moves and draws the weather particles: 1 when it drew any. Placeholder: 0.
int UpdateWeather(int32_t frames);
// Applies the running screen effect to the frame. Placeholder: nothing.
void ApplyScreenEffect(int32_t frames);
// Draws the HUD gauges and the TV frame. Placeholder: nothing.
void DrawHudAndTvFrame();
// Draws the running effect animations into the frame; bit 1, 2 or 4 when
// they overlap the message, choice or face rectangle. Placeholder: 0.
uint32_t DrawEffects(EffectSet* set, const SlotRect& msgRect, const SlotRect& selRect,
                     const SlotRect& faceRect);
