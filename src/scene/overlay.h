// Pictures the script places on the screen besides the layers: the overlay
// picture (over the finished frame, gliding when asked), the small screen (a
// window into a picture, drawn into the scene, that can scroll across its
// picture and move over the screen) and one overlay picture per sprite.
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
// two pointer words (not kept), name.
struct SpriteOverlay {
    uint32_t shown;
    int32_t dx; // offset from the sprite's destination top-left
    int32_t dy;
    int32_t w;
    int32_t h;
    uint8_t* mask;                // w x h, 8-byte aligned; no mask, nothing drawn
    char name[OVERLAY_NAME_SIZE]; // picture name without extension
};
// Read-only view of gSpriteOverlays (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const SpriteOverlay (&gSpriteOverlays)[SPRITE_OVERLAY_COUNT];
} // namespace view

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
// Read-only view of gSmallScreen (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const SmallScreenState& gSmallScreen;
} // namespace view

// The overlay picture in SLOT_CUTIN, optionally gliding. Saved as 68 bytes.
struct OverlayPic {
    uint32_t shown;
    char name[OVERLAY_NAME_SIZE];
    int32_t x; // screen position of the top-left
    int32_t y;
    uint32_t w;
    uint32_t h;
    uint8_t* mask;   // 8-byte aligned, w x h bytes
    uint32_t moving; // a glide runs
    int32_t fromX;
    int32_t fromY;
    int32_t toX;
    int32_t toY;
    uint32_t ms;    // glide duration
    uint32_t start; // glide start time
};
// Read-only view of gOverlayPic (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const OverlayPic& gOverlayPic;
} // namespace view

// Coordinates of the small screen are kept inside +-SCENE_COORD_LIMIT: a
// move that would leave that range stops at its edge, and a saved record
// outside it is refused.
constexpr int32_t SCENE_COORD_LIMIT = 1 << 24;

// What failed in a load of the small screen or a sprite overlay: the name of
// the file that could not be read.
struct OverlayLoadError {
    char file[OVERLAY_NAME_SIZE + 8];
};

// Loads the overlay picture name (image 1 of name + ".qip" into SLOT_CUTIN,
// its mask name + ".msk", which must have the picture's size) and shows it
// at (x, y). The previous mask is released first. 1, or 0 with the overlay
// picture hidden (nothing of the old picture is drawn any more).
int LoadOverlayPic(const char* name, int32_t x, int32_t y);
// Frees the overlay picture when shown and hides it.
void FreeOverlayPic();
// Frees the overlay picture's mask (pointers zeroed).
void FreeOverlayPicMask();
// The overlay picture glides from where it stands to (x, y) over ms
// milliseconds from start; with ms 0 it jumps there at the next draw.
void StartOverlayGlide(int32_t x, int32_t y, uint32_t ms, uint32_t start);
// Advances the glide to now and draws the overlay picture, when shown,
// through its mask into SLOT_FRAME. The caller leaves it out while a screen
// that covers the game (save, load, settings) is open.
void DrawOverlayPic(uint32_t now);
// 1 when DrawOverlayPic would draw what it drew last: no picture shown, or
// one standing still (no glide running).
int32_t IsOverlayPicSettled();

// Shows the small screen with image 1 of name + ".qip" (its parts by
// partMask) at (x, y), its window the whole picture. Picture and mask are
// loaded only when the name or the part mask changed; a missing mask draws
// the picture without one, a mask of another size fails. 1, or 0 with error
// filled (the small screen then has no picture to reuse: the next load reads
// it again).
int LoadSmallScreen(const char* name, int32_t x, int32_t y, uint32_t partMask,
                    OverlayLoadError* error);
// Shows or hides the small screen.
void ShowSmallScreen(int32_t shown);
// Sets the small screen's window to (x, y, width, height) of its picture and
// its screen rectangle to that size. 1, or 0 when the window does not lie
// inside the picture: the small screen is then hidden and keeps its window.
int32_t SetSmallScreenWindow(int32_t x, int32_t y, int32_t width, int32_t height);
// 1 when a window of the current size with its top-left at (x, y) lies
// inside the picture.
int32_t SmallScreenWindowFits(int32_t x, int32_t y);
// Starts a move of the small screen by (dx, dy) over ms from now (none with
// ms 0).
void StartSmallScreenMove(int32_t dx, int32_t dy, uint32_t ms, uint32_t now);
// Starts a scroll of the window to (x, y) over ms from now (none with ms 0,
// and none without a picture loaded: such a scroll is over at once). 1, or
// 0 when the window would leave its picture on the way: then no scroll
// starts, the window stays and the small screen is hidden.
int32_t StartSmallScreenScroll(int32_t x, int32_t y, uint32_t ms, uint32_t now);
// Advances the small screen's scroll and move to the clock's time; each ends
// exactly at its target. A pan of a hidden small screen completes at once,
// so nothing waits for a screen that is not drawn.
void UpdateViewPan();

// Shows the overlay picture of sprite 0..2 at (x, y) from the sprite's
// top-left: image 1 of name + ".qip" in SLOT_CHAR_OVERLAY + sprite with its
// mask name + ".msk" (of the picture's size), loaded only when the name
// changed. 1, or 0 with error filled.
int LoadSpriteOverlay(int32_t sprite, const char* name, int32_t x, int32_t y,
                      OverlayLoadError* error);
// Shows or hides the overlay of sprite 0..2.
void ShowSpriteOverlay(int32_t sprite, int32_t shown);

// 1 when saved records can be used as the engine leaves them: names end in
// their fields; the small screen's window lies inside its picture, its
// screen rectangle has the window's size and a scroll runs between windows
// inside the picture; coordinates lie inside +-SCENE_COORD_LIMIT; sprite
// overlay offsets are 16-bit.
int32_t CheckOverlayRecords(const SmallScreenState& small, const OverlayPic& pic,
                            const SpriteOverlay* sprites);
