// The overlay picture, the small screen and the sprite overlays.
//
// Not built yet: the records hold what the scene composition and the
// script's wait gate read; nothing loads or moves them so far.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

// A picture laid over a sprite (slot SLOT_CHAR_OVERLAY + s), following the
// sprite's place on the screen.
struct SpriteOverlay {
    uint32_t shown;
    int32_t dx; // offset from the sprite's destination top-left
    int32_t dy;
    int32_t w;
    int32_t h;
    uint8_t* maskRaw; // w x h mask allocation; no mask, nothing drawn
    uint8_t* mask;    // its aligned view
};
extern SpriteOverlay gSpriteOverlays[3];

struct SmallScreenState {
    uint32_t moving;    // a timed move of the small screen runs
    uint32_t scrolling; // a timed scroll of its window runs
    uint32_t shown;
    SlotRect src;  // the window into SLOT_FRAME_OVERLAY
    SlotRect dst;  // its place on the screen
    uint8_t* mask; // optional, one byte per pixel of SLOT_FRAME_OVERLAY
    int32_t maskWidth;
    int32_t maskHeight;
};
extern SmallScreenState gSmallScreen;

// Advances the small screen's timed move and scroll. Placeholder: nothing
// moves yet, so both end at once.
void UpdateViewPan();
// Draws the overlay picture into the frame. Placeholder: there is none yet.
void DrawOverlayPic(uint32_t now);
