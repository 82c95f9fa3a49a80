// The message window: its style sheet from CHIP.ARC, the fade in and out, the
// seven buttons and their hit test, and the click-wait icon.
//
// The window is 616 x 182 at the MsgPos setting. Style sheet N is
// "WinBase%d.qip" (base image, buttons in their states, name plate) with its
// masks "WinBase%d.msk" and the hit mask "Winip%d.msk"; image k goes into slot
// SLOT_MSGWND_PARTS + k - 1.
#pragma once

#include <cstdint>

#include "gfx/qip.h"
#include "gfx/surface.h"

constexpr int32_t MSGWND_PART_COUNT = 101; // images of a style sheet at most
constexpr int32_t MSGWND_BTN_COUNT = 7;

// Image indexes of a style sheet.
constexpr int32_t MSGWND_PART_BASE = 0;
constexpr int32_t MSGWND_PART_DISABLED = 1; // + b - 1: button b disabled
constexpr int32_t MSGWND_PART_NORMAL = 8;   // + b - 1: button b normal
constexpr int32_t MSGWND_PART_HOVERED = 15; // + b - 1: button b under the pointer
constexpr int32_t MSGWND_PART_LIT_QSAVE = 22;
constexpr int32_t MSGWND_PART_LIT_SKIP = 23;
constexpr int32_t MSGWND_PART_LIT_AUTO = 24;
constexpr int32_t MSGWND_PART_NAMEPLATE = 25;

// Button ids (hit mask values).
constexpr int32_t MSGWND_BTN_QSAVE = 1;
constexpr int32_t MSGWND_BTN_QLOAD = 2;
constexpr int32_t MSGWND_BTN_SKIP = 3;
constexpr int32_t MSGWND_BTN_AUTO = 4;
constexpr int32_t MSGWND_BTN_BLOG = 5;
constexpr int32_t MSGWND_BTN_VOICE = 6;
constexpr int32_t MSGWND_BTN_HIDE = 7;

// Where the name and the text are drawn inside the window (the name's cell
// size is fixed), and the rectangle of the text layer that a reblend puts
// back over the window.
constexpr int32_t MSGWND_NAME_X = 40;
constexpr int32_t MSGWND_NAME_Y = 12;
constexpr int32_t MSGWND_NAME_CELL_W = 11;
constexpr int32_t MSGWND_NAME_CELL_H = 22;
constexpr int32_t MSGWND_TEXT_X = 12;
constexpr int32_t MSGWND_TEXT_Y = 60;
constexpr int32_t MSGWND_REBLEND_X = 12;
constexpr int32_t MSGWND_REBLEND_Y = 12;
constexpr int32_t MSGWND_REBLEND_W = 532;
constexpr int32_t MSGWND_REBLEND_H = 170;

// Where the click-wait icon goes inside the window, and its frame size.
constexpr int32_t CLKWAIT_X = 540;
constexpr int32_t CLKWAIT_Y = 117;
constexpr int32_t CLKWAIT_SIZE = 20;

struct MsgWnd {
    int32_t hoveredBtn;                // button id 1..7 under the pointer, else 0
    uint8_t* masks[MSGWND_PART_COUNT]; // byte mask of style image i, 8-byte aligned
    uint8_t* hitMask;                  // button id per pixel of the base image
    uint8_t* textAlpha;                // 616 x 182 coverage of the text layer
    QipEntry parts[MSGWND_PART_COUNT]; // entry of each style image (size, place)
    int32_t fadeStep;
    int32_t visible;
    int32_t fadeDir; // 1 fading in, 0 fading out
    int32_t fading;
};
// Read-only view of gMsgWnd (text/text_blocks.h); written only by text/.
namespace view {
extern const MsgWnd& gMsgWnd;
// The frame of the click-wait icon (0..5): a completed message starts it from
// 0, the game's per-frame timers advance it.
// Read-only view of gClkWaitFrame (text/text_blocks.h); written only by text/.
extern const int32_t& gClkWaitFrame;
} // namespace view
// One step of the click-wait icon's animation: the next of frameCount frames,
// back to the first after the last (or when frameCount is below 1).
void AdvanceClickWaitFrame(int32_t frameCount);

// Loads style sheet n. 1 or 0; a mask of another size than its image, or a
// hit mask of another size than the base image, fails the load as a missing
// one does.
int LoadMsgWnd(int32_t n);
// Game set-up: the window starts from an empty record with style sheet 0.
// 1, or 0 when the sheet fails (whatever part of it was read is freed).
int InitMsgWnd();
// The mask of style image k, laid out like the image (its entry's width and
// height); NULL when there is none.
const uint8_t* GetMsgWndPartMask(int32_t k);
// Frees the masks and the hit mask of the current style (not its slots).
int FreeMsgWnd();
// Makes the window visible or hidden, fading when allowed.
void ShowMsgWnd();
void HideMsgWnd();
// One fade step onto the frame image. 1, or 0 when a temporary mask cannot be
// allocated.
int FadeMsgWnd(int32_t frames);
// Draws the seven buttons in their current states onto the frame image.
void DrawMsgWndBtns();
// The style image each of the seven buttons would be drawn with now (index
// b - 1), without the draw's upkeep (a quick-save light whose sound ended is
// still put out by the next draw).
void GetMsgWndBtnImages(int32_t images[MSGWND_BTN_COUNT]);
// -1 outside the window, else the hit-mask byte at the screen point (0: no
// button, 1..7: the button).
int32_t HitTestMsgWndBtn(int32_t x, int32_t y);
// Draws the click-wait icon onto the frame image after a complete message.
void DrawClkWait();
// 1 when DrawClkWait would draw the icon in the message window now (not on a
// full-text page), with the screen rectangle it covers in rect; else 0.
int32_t GetClkWaitRect(SlotRect* rect);
// The button (1..7) under the pointer, 0 for none: drawn hovered.
void SetMsgWndHover(int32_t button);
// Switches skip mode off.
void StopSkip();

// The text alpha buffer (616 x 182) and the click-wait mask (the size of the
// icon sheet already in SLOT_CLKWAIT), made by game set-up and freed by its
// teardown. 1 or 0.
int AllocMsgTextAlpha();
void FreeMsgTextAlpha();
int LoadClkWaitMask();
void FreeClkWaitMask();
