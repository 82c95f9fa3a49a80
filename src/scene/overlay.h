// The overlay picture, the small screen and the sprite overlays.
//
// Not built yet: all but the records, which hold what the scene composition
// and the script's wait gate read; nothing loads, moves or draws them.
#pragma once

#include <cstdint>

#include "gfx/qip.h"
#include "gfx/surface.h"

constexpr int32_t OVERLAY_NAME_SIZE = 12;
constexpr int32_t SPRITE_OVERLAY_COUNT = 3;

// The records below are written into game saves field by field, in the order
// of the save layout (see savegame.cpp); pointers take 4 zero bytes there.

// A picture laid over a sprite (slot SLOT_CHAR_OVERLAY + s), following the
// sprite's place on the screen. Saved as 40 bytes: shown, w, h, dx, dy,
// maskRaw, mask, name.
struct SpriteOverlay {
    uint32_t shown;
    int32_t dx; // offset from the sprite's destination top-left
    int32_t dy;
    int32_t w;
    int32_t h;
    uint8_t* maskRaw;             // w x h mask allocation; no mask, nothing drawn
    uint8_t* mask;                // its aligned view
    char name[OVERLAY_NAME_SIZE]; // picture name without extension
};
extern SpriteOverlay gSpriteOverlays[SPRITE_OVERLAY_COUNT];

// The small screen: a window into a picture in SLOT_FRAME_OVERLAY, drawn over
// the scene. Saved as 156 bytes.
struct SmallScreenState {
    uint32_t moving;    // a timed move of the small screen runs
    uint32_t scrolling; // a timed scroll of its window runs
    uint32_t shown;
    SlotRect src;       // the window into SLOT_FRAME_OVERLAY
    SlotRect dst;       // its place on the screen
    uint8_t* mask;      // optional, one byte per pixel of SLOT_FRAME_OVERLAY
    int32_t maskWidth;  // not saved
    int32_t maskHeight; // not saved
    uint32_t partMask;  // part mask the picture was composed with
    SlotRect picture;   // {0, 0, w, h} of the picture
    char name[OVERLAY_NAME_SIZE];
    QipEntry entry;      // directory entry of the picture's image 1
    uint8_t* maskRaw;    // mask allocation (NULL: drawn without mask)
    int32_t scrollFromX; // window top-left at the start of the scroll
    int32_t scrollFromY;
    int32_t scrollDx;
    int32_t scrollDy;
    uint32_t scrollMs;
    uint32_t scrollStart;
    int32_t moveFromX; // destination top-left at the start of the move
    int32_t moveFromY;
    int32_t moveDx;
    int32_t moveDy;
    uint32_t moveMs;
    uint32_t moveStart;
};
using SmallScreen = SmallScreenState;
extern SmallScreenState gSmallScreen;

// The overlay picture in SLOT_CUTIN, optionally gliding. Saved as 68 bytes.
struct OverlayPic {
    uint32_t shown;
    char name[OVERLAY_NAME_SIZE];
    int32_t x; // screen position of the top-left
    int32_t y;
    uint32_t w;
    uint32_t h;
    uint8_t* maskRaw;
    uint8_t* mask;   // 8-byte aligned, w x h bytes
    uint32_t moving; // a glide runs
    int32_t fromX;
    int32_t fromY;
    int32_t toX;
    int32_t toY;
    uint32_t ms;    // glide duration
    uint32_t start; // glide start time
};
extern OverlayPic gOverlayPic;

// Loads the overlay picture name (".qip" and ".msk" in CHIP.ARC) at x, y.
// Not built yet: it records the name and place and reports success without
// loading a picture.
int LoadOverlayPic(const char* name, int32_t x, int32_t y);
// Frees the overlay picture's mask (pointers zeroed).
void FreeOverlayPicMask();

// Advances the small screen's timed move and scroll. Not built yet: nothing
// moves, so both end at once.
void UpdateViewPan();
// Draws the overlay picture into the frame. Not built yet: nothing is drawn.
void DrawOverlayPic(uint32_t now);
