#include "scene/effects.h"

#include "base/not_built.h"

ShakeState gShake;

int32_t EndShakeByPlayer() {
    if (gShake.type == 0 || gShake.count < 0) {
        return 0;
    }
    gShake.type = 0;
    return 1;
}
FlashState gFlash;

// Not built yet: shakes, waves and flashes leave the frame as it is.
void ApplyScreenEffect(int32_t /*frames*/) {
    NOT_BUILT_YET();
}

// Not built yet: nothing is drawn.
void DrawHudAndTvFrame() {
    NOT_BUILT_YET();
}
