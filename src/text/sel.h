// The choice panel: up to four choices as rows of a panel in the middle of
// the screen, each a button image with the choice text centred on it. Choices
// that lead to a message already read are drawn in colour code 10. The panel
// fades in and out; a hovered row uses the highlighted image; the last
// message stays visible in the message window underneath.
//
// The script fills gSel (the choice instruction) and acts on the chosen item
// (ExecSelAction); the input handlers set the hovered flags and pick a row.
// Main thread only.
#pragma once

#include <cstdint>

constexpr int SEL_ITEM_COUNT = 4;
constexpr int SEL_TEXT_SIZE = 1024;
constexpr int SEL_SCRIPT_NAME_SIZE = 262;

// Geometry of the panel on the screen.
constexpr int32_t SEL_PANEL_X = 212;
constexpr int32_t SEL_PANEL_Y = 160;
constexpr int32_t SEL_PANEL_W = 444;
constexpr int32_t SEL_PANEL_H = 204;
constexpr int32_t SEL_ROW_W = 440; // the row images
constexpr int32_t SEL_ROW_H = 41;
constexpr int32_t SEL_ROW_PITCH = 53;
constexpr int32_t SEL_TEXT_CELL_W = 11;
constexpr int32_t SEL_TEXT_CELL_H = 22;
constexpr int32_t SEL_TEXT_CENTRE = 176;
constexpr int32_t SEL_TEXT_DY = 10;
constexpr int32_t SEL_FADE_STEPS = 10;

// Colour codes of the choice texts.
constexpr int32_t SEL_COLOUR_NEW = 0;
constexpr int32_t SEL_COLOUR_READ = 10;

// Actions of a choice item.
enum SelAction : uint8_t {
    SEL_ACTION_VAR = 3,    // a variable operation
    SEL_ACTION_JUMP = 6,   // a jump inside the running script
    SEL_ACTION_SCRIPT = 7, // go on in another script
};

// Written whole into game saves, in this order.
struct SelItem {
    int32_t enabled; // offered: disabled items take no row
    uint8_t action;
    uint8_t subOp;       // the variable operation 0..6 of action 3
    int32_t hovered;     // the pointer or the keyboard selection is on this row
    uint32_t jumpOffset; // from byte 0 of the running script
    uint16_t msgId;      // read-flag id of the message the choice leads to
    int32_t var;         // the variable of the operation
    int16_t value;       // resolved when the choice was shown
    char text[SEL_TEXT_SIZE];
    char scriptName[SEL_SCRIPT_NAME_SIZE];
};

struct SelState {
    int32_t active;       // a choice list is shown
    int32_t panelRedraw;  // rebuild the panel on the next draw
    int32_t msgRedraw;    // rebuild the message window under the panel on the next draw
    int32_t count;        // items, 0..4
    int32_t enabledCount; // enabled items
    SelItem items[SEL_ITEM_COUNT];
};
// Read-only view of gSel (text/text_blocks.h); written only by text/.
namespace view {
extern const SelState& gSel;
} // namespace view

// The panel's images and fade, made by game set-up; not saved.
struct SelWndFx {
    uint8_t* mask0; // SelWnd0.msk, 8-byte aligned
    uint8_t* mask1; // SelWnd1.msk
    uint8_t* alpha; // 444 x 204 coverage of the choice text layer
    int32_t fadeStep;
    int32_t fading;
    int32_t fadeDir; // 1 in, 0 out
};
// Read-only view of gSelWnd (text/text_blocks.h); written only by text/.
namespace view {
extern const SelWndFx& gSelWnd;
} // namespace view

// Shows the choice list the choice instruction read: it replaces gSel whole.
// A list without an enabled item is dropped at once (not active): 0. Else
// skipping ends and the message window stops fading where it stands: 1.
int32_t ShowSel(const SelState& list);
// The picture behind the panel changed under a running effect: the message
// under the panel (InvalidateSelMsg) or the panel (InvalidateSelPanel) is
// rebuilt at the next draw. Each returns whether that was asked for already.
int32_t InvalidateSelMsg();
int32_t InvalidateSelPanel();

// Loads the row images SelWnd0/1.qip into their slots and their masks from
// CHIP.ARC, and allocates the panel's alpha buffer (game set-up). 1 or 0; on
// 0 what was allocated is freed again.
int LoadSelWnd();
// Frees the masks and the alpha buffer (not the slots).
void FreeSelWnd();

// Per frame from the frame update and the off-loop redraw: fade step, panel
// rebuild (rerenderChoiceText: draw the choice texts again), the panel onto
// the frame image and the message under it (rerenderMessage: draw its text
// again).
void DrawSelWnd(int32_t frames, int32_t rerenderChoiceText, int32_t rerenderMessage);
// Starts the fade-in unless EffectSkip, skip or read-skip is on.
void StartSelFadeIn();
// Starts the fade-out unless EffectSkip is on (skipping does not stop it).
void StartSelFadeOut();
// One fade step onto the frame image. 0 when the temporary mask could not be
// allocated (the step is kept).
int StepSelFade(int32_t frames);

// The colour code of item i's text: 10 when its message was read (without
// force), else 0.
int32_t GetSelItemColour(int32_t i);
// x of the text of a choice of bytes bytes inside the panel (centred on 176).
int32_t GetSelTextX(int32_t bytes);
// The panel's used height: enabled rows x 53 - 12 (0 without rows).
int32_t GetSelPanelHeight();
// The item (0..3) whose row holds the screen point, -1 when none.
int32_t HitTestSelRow(int32_t x, int32_t y);
// Marks exactly the item under the screen point hovered; a change requests a
// panel redraw. 1 when a flag changed.
int32_t HoverSelRow(int32_t x, int32_t y);

// The keyboard's highlight moves to the previous (next) enabled item, without
// wrapping round; with none highlighted either one highlights the first
// enabled item. Only the new item stays highlighted, and a move asks for a
// panel redraw. 1 when the highlight moved.
int32_t HighlightPrevSelItem();
int32_t HighlightNextSelItem();
// The first highlighted enabled item (0..3), -1 when none.
int32_t GetHighlightedSelItem();
// The chosen item's action ran: the choice list and the message under it end.
void EndSelAfterChoice();
// 1 while a message or a choice list is active: the message window's
// buttons, hiding and the popup menu answer the player then.
int32_t IsMsgOrSelActive();
