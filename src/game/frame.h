// The per-frame update and draw of the game screen.
//
// Advances everything that runs on time, recomposes the scene when something
// in it changed, draws the layers of the picture into SLOT_FRAME in a fixed
// order (scene or transition step, movie, weather, effects, screen effect,
// HUD, message layer, menus) and copies it to the back buffer.
#pragma once

#include <cstdint>

#include "input/input.h"

constexpr uint32_t FRAME_STEP_MS = 15; // one frame step of the per-frame counts
constexpr int32_t FRAME_STEPS_MAX = 8;

struct FrameCounts {
    int32_t n;   // elapsed / 15, at least 1 and at most 8
    int32_t raw; // elapsed / 15, at least 1, no upper limit
};
FrameCounts GetFrameCounts(uint32_t elapsed);

void UpdateFrame(uint32_t elapsed, InputMode mode, uint32_t now);
