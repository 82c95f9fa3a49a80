// The settings screen: every user setting as buttons, bars and a font-name
// box over the dimmed game, changed with the mouse or with the keys and pad on
// a navigation grid, applied at once and stored in the settings block. The
// game's timers are paused while it is open. Main thread only.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"
#include "game/uisheet.h"
#include "gfx/qip.h"

// The screen's items (hover and hit-mask values).
enum CfgItemId : int32_t {
    CFG_ITEM_NONE = 0,
    CFG_ITEM_MSG_SPEED = 1, // 1..4: message speed 0..3
    CFG_ITEM_SKIP_ON = 5,   // 5, 6: skip type
    CFG_ITEM_AUTO_SKIP = 7, // 7, 8: auto skip
    CFG_ITEM_FONT_NEXT = 9, // 9, 10: font list
    CFG_ITEM_FONT_PREV = 10,
    CFG_ITEM_AUTO_DELAY = 11,  // 11..20: auto-mode delay 1..10
    CFG_ITEM_FULL_SCREEN = 21, // 21, 22: display mode
    CFG_ITEM_WINDOWED = 22,
    CFG_ITEM_EFFECT_SKIP = 23,   // 23, 24
    CFG_ITEM_SYSTEM_CURSOR = 25, // 25, 26
    CFG_ITEM_SOUND_FIRST = 27,   // sound row r: mute 27 + 11r, steps 28 + 11r .. 37 + 11r
    CFG_ITEM_SOUND_LAST = 70,
    CFG_ITEM_LAUGH = 71,        // 71, 72
    CFG_ITEM_INACTIVE_SND = 73, // 73, 74
    CFG_ITEM_CLOSE = 75,
    CFG_ITEM_TV_FRAME = 76, // 76, 77
};

constexpr int32_t CFG_GRID_ROWS = 18;
constexpr int32_t CFG_GRID_COLS = 16;
constexpr int32_t CFG_SHEET_IMAGES = 30;    // "cfgbg.qip": images 1..30 in SLOT_SCREEN + k
constexpr int32_t SLOT_CFG_FONT_NAME = 645; // 208 x 28, after the sheet

struct CfgScreen {
    int32_t page;    // the page shown, 0 (page 1)
    int32_t item;    // the hovered CfgItemId, 0 none, -1 pointer off the screen
    int32_t open;    // 1 while the screen is up
    int32_t changed; // redraw in the next frame
    int32_t cursorCol;
    int32_t cursorRow;
    QipEntry parts[UI_SHEET_MAX]; // the entries of the sheet's images
    uint8_t* fontAlpha;           // the font-name box's alpha, 208 x 28
    uint8_t* hit;                 // the hit mask: a CfgItemId per screen pixel, 800 x 600
};
// Read-only view of gCfg (game/game_blocks.h); written only by game/.
namespace view {
extern const CfgScreen& gCfg;
} // namespace view

// The navigation grid of page 1: a CfgItemId per cell, 0 empty.
extern const uint8_t kCfgGrid[CFG_GRID_ROWS][CFG_GRID_COLS];

// Opens the screen on page (outside 1..3 counts as 1) over the paused game and
// fades it in over 300 ms. 1, or 0 when a picture, mask, slot or buffer cannot
// be made: the screen is closed again and the game goes on (the timers run on
// when this call began the pause; one that another menu began stays with it).
int32_t OpenCfgScreen(int32_t page);
// Closes the screen; the paused timers resume with extraMs more, and the
// message is drawn again (its font may have changed).
void CloseCfgScreen(uint32_t extraMs);
// Draws the screen into the back scene surface when force or changed is set:
// 1 when it drew, else 0.
int32_t DrawCfgScreen(int32_t force);
// The hit mask's item at (x, y); -1 outside the screen.
int32_t HitTestCfg(int32_t x, int32_t y);
// Selects item, asking for a redraw when it changed.
void SetCfgItem(int32_t item);
// The keyboard position: the first item of the grid (row-major), and the moves
// from the current position. Each returns the item at the new position; with
// no item selected a move selects the first item.
int32_t HomeCfgCursor();
int32_t MoveCfgCursorUp();
int32_t MoveCfgCursorLeft();
int32_t MoveCfgCursorDown();
int32_t MoveCfgCursorRight();
// The selected item acts: a setting changes (with its effect on the sounds,
// the display or the cursor), or the screen closes.
void ApplyCfgItem(WndHandle window);
// After the display's surfaces were re-created and reloaded: an open screen
// composes its reloaded sheet over the game screen again and is redrawn whole.
void RestoreCfgScreen();
// Cuts a NUL-terminated double-byte text to at most maxBytes bytes without
// splitting a character (the buffer holds at least maxBytes + 1 bytes).
void TruncateMbcs(char* text, int32_t maxBytes);
// The display-mode switch belongs to the window: the shell hands it over at
// set-up. Without it the display-mode items do nothing.
void SetCfgDisplayToggle(void (*toggle)(WndHandle window));
