// The game cursor: who owns it (the game inside its screen, the system
// outside), its animated cell drawn into every frame from the cursor sheet
// and its mask, the timed glides towards a dialog's button and back, and the
// system pointer shown or hidden. With the SystemDraw setting the system
// pointer stays visible and no cell is drawn; ownership and glides work the
// same.
#pragma once

#include <cstdint>

#include "base/no_hook.h"

#include "base/wnd_handle.h"
#include "gfx/blend.h"
#include "gfx/surface.h"

struct GameCursor {
    int32_t owned; // 1 while the game owns the cursor (system pointer hidden)
    int32_t x;     // position in game-screen pixels (may lie outside while windowed)
    int32_t y;
    int32_t glideActive; // 1 while a timed glide runs
    int32_t fromX, fromY;
    int32_t toX, toY;
    uint32_t startMs;    // clock at the glide's start
    uint32_t durationMs; // the glide's length
};
// Read-only view of gCursor (input/input_blocks.h); written only by input/.
namespace view {
extern const GameCursor& gCursor;
} // namespace view

// The cursor sheet's mask ("cursor.msk"): one byte per pixel of the sheet in
// SLOT_CURSOR, loaded at game set-up and freed at teardown.
struct CursorMask {
    uint8_t* owned;  // the loaded mask, freed at teardown (NULL: plane is borrowed)
    MaskPlane plane; // the mask read: the loaded one, or one a test lends
};
// Read-only view of gCursorMask (input/input_blocks.h); written only by input/.
namespace view {
extern const CursorMask& gCursorMask;
} // namespace view

// What the cursor drawer asks of the layers above it. Every entry starts as
// a no-op (NoHook), so an entry the game leaves out answers kind 0, frame 0,
// no hot spot (drawn as (0, 0)), no movie, no brand script.
struct CursorHooks {
    int32_t (*kind)() = NoHook;           // the current cursor kind (the sheet's row)
    int32_t (*frame)() = NoHook;          // the current animation frame (the sheet's column)
    const int32_t* (*hotspot)() = NoHook; // x, y of the current kind's hot spot
    int32_t (*isMoviePlaying)() = NoHook;
    int32_t (*isBrandRunning)() = NoHook; // the brand-logo script runs
};
// Replaces every cursor hook (pass {} for the no-ops).
void SetCursorHooks(const CursorHooks& hooks);

constexpr int32_t CURSOR_CELL = 32; // a sheet cell is 32 x 32 pixels
// Where a display-mode switch, or an activation with the pointer outside the
// game screen, puts the cursor.
constexpr int32_t CURSOR_HOME_X = 400;
constexpr int32_t CURSOR_HOME_Y = 300;

// Whether the game draws the cursor inside its screen (1: the mouse is
// acquired and the window active) or leaves it to the system (0).
void SetCursorOwned(int32_t owned);
// Shows (1) or hides (0) the system pointer over the window. Hiding does
// nothing while the SystemDraw setting is on.
void ShowSysCursor(int32_t show);
// Once per frame after the frame update, while the game owns the cursor and
// the mouse drives the interface. Full screen: the position is clamped to the
// game screen and the cell drawn. Windowed: the cell is drawn where the
// cursor is (cut off at the edges), and a position outside the game screen
// hands the cursor to the system. SystemDraw: no cell is drawn. A cell that
// is already on the frame image and the back buffer (the same cell in the
// same place, the back buffer not written since it was drawn: the frame was
// kept) is not drawn again.
void DrawGameCursor(WndHandle window);
// Where a soft cursor cell goes: the destination rectangle on the display
// (already clipped) and the cell's top-left in the sheet.
struct SoftCursorCell {
    int32_t drawn; // 0: nothing is drawn (every other field 0)
    int32_t x, y, w, h;
    int32_t srcX, srcY;
    int32_t sheetSlot;
};
// The cell DrawGameCursor would draw now, without drawing (drawn 0 when it
// would draw none: the system draws the pointer, the game does not own it,
// the pad drives the interface, a movie or the brand script runs, ...).
SoftCursorCell GetSoftCursorCell();
// Blends the cell DrawGameCursor drew last into the frame image again (not
// the back buffer): for a frame image drawn anew that must equal the one the
// cell was drawn on. Nothing when it drew none.
void RedrawSoftCursorOnFrame();
// 1 when the cell DrawGameCursor drew last (if any) lies wholly outside rect
// (screen coordinates, right and bottom exclusive): the frame image and the
// back buffer can be drawn again inside rect without touching it.
int32_t IsSoftCursorClearOf(const SlotRect& rect);
// Says that the back buffer was written only outside the cell DrawGameCursor
// drew last (IsSoftCursorClearOf held): both images still hold that cell, so
// it is not drawn again over itself.
void NoteBackWrittenBesideSoftCursor();
// The cell DrawSoftCursor draws for these arguments, clipped to the display;
// drawn 0 for none (no sheet, back buffer or mask, a movie plays, the brand
// script runs, or nothing is left after clipping).
SoftCursorCell PlaceSoftCursor(int32_t x, int32_t y, const int32_t* hotspot, int32_t frame,
                               int32_t sheetSlot, int32_t kind, const MaskPlane* mask);
// Draws cell (frame, kind) of the sheet in sheetSlot with its hot spot at
// (x, y): blended through mask into the frame image, clipped to the display,
// then that rectangle copied to the back buffer. Nothing is drawn without a
// sheet, a back buffer or a mask, while a movie plays or while the brand-logo
// script runs. 1 when the cell was drawn.
int DrawSoftCursor(int32_t x, int32_t y, const int32_t* hotspot, int32_t frame, int32_t sheetSlot,
                   int32_t kind, const MaskPlane* mask);
// The cursor sheet's mask plane, or nullptr before it is loaded.
const MaskPlane* GetCursorMask();
// Loads "cursor.msk" image 1 of archive at the size of the sheet in
// SLOT_CURSOR, replacing a previous one. 1, or 0 (no mask) when it is missing,
// damaged or of another size.
int LoadCursorMask(const char* archive);
// Frees the mask; safe when none is loaded.
void FreeCursorMask();
// Moves the system pointer to the cursor's position and shows it.
void ReleaseCursorToSystem(WndHandle window);
// Glides the cursor from where it is to (x, y) over durationMs.
void StartCursorMove(int32_t x, int32_t y, uint32_t durationMs);
// Glides the cursor back to where the last glide started, from where it is
// now, over durationMs.
void StartCursorMoveBack(uint32_t durationMs);
// One step of a running glide at now: the position is the start plus the
// elapsed share of the way (each axis truncated towards zero), the end once
// the duration has passed (the elapsed time is unsigned, so a start time
// past the clock's wrap still ends). The system pointer moves with it.
void UpdateCursorMove(uint32_t now, WndHandle window);
// 1 while a glide runs.
int32_t IsCursorGliding();
// Stops a running glide where it is (a key or pad press).
void CancelCursorMove();
// Records where the pointer is, in game-screen coordinates (may lie outside).
void SetGameCursorPos(int32_t x, int32_t y);
// Puts the cursor and the system pointer at (x, y) of the game screen.
void MoveCursorTo(int32_t x, int32_t y);
// Forgets the glide and ownership (a fresh start, and tests); the mask stays.
void ResetCursor();
