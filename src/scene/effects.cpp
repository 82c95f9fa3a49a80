#include "scene/effects.h"

ShakeState gShake;
EffectSet* gEffectSet;

int UpdateWeather(int32_t /*frames*/) {
    return 0;
}

void ApplyScreenEffect(int32_t /*frames*/) {}

void DrawHudAndTvFrame() {}

uint32_t DrawEffects(EffectSet* /*set*/, const SlotRect& /*msgRect*/, const SlotRect& /*selRect*/,
                     const SlotRect& /*faceRect*/) {
    return 0;
}
