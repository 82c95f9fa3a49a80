// The per-frame update and draw of the game screen.
//
// Advances everything that runs on time, recomposes the scene when something
// in it changed, draws the layers of the picture into SLOT_FRAME in a fixed
// order (scene or transition step, movie, weather, effects, screen effect,
// HUD, message layer, menus) and copies it to the back buffer, unless the
// frame is quiet (see UpdateFrame).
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

// One frame: advances everything by the elapsed time and draws the picture
// into SLOT_FRAME and the back buffer. A quiet frame (nothing runs that
// changes the picture, and nothing changed since the last frame) advances the
// same state but keeps the picture it has: no copy, no drawing, and the back
// buffer stays as presented. With TESSIVON_CHECK_QUIET set (read once) every
// quiet frame is drawn in full all the same and compared with the kept
// picture; a difference is printed and aborts the program.
void UpdateFrame(uint32_t elapsed, InputMode mode, uint32_t now);
// 1 when the last UpdateFrame kept its picture as a quiet frame.
int32_t WasFrameQuiet();
// 1 when the last UpdateFrame differed from the frame before only in the
// click-wait icon's picture and drew only the icon's rectangle again (into
// SLOT_FRAME and the back buffer).
int32_t WasFrameIconTurn();
// SLOT_FRAME was drawn outside the frame update (the whole game screen again
// for a save thumbnail or a menu background): the next frame is drawn whole.
void NoteFrameDrawnElsewhere();
