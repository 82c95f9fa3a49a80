// The popup menu: six items (save, load, settings, return to the title, quit,
// close) over the dimmed game screen, opened by a right click or a key. It
// fades in and out, plays a sound as it opens and pauses the game's timers
// while it is up; its sheet is loaded once by game set-up.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"
#include "game/resident.h"
#include "gfx/qip.h"

// Where the menu's base picture goes on the screen.
constexpr int32_t SYSMENU_X = 265;
constexpr int32_t SYSMENU_Y = 198;
constexpr int32_t SYSMENU_PART_COUNT = 101; // images of the popup menu's sheet, at most
constexpr int32_t SYSMENU_FADE_STEPS = 10;

// The items (hover values), 0 none.
enum SysmenuItem : int32_t {
    SYSMENU_SAVE = 1,
    SYSMENU_LOAD = 2,
    SYSMENU_CFG = 3,
    SYSMENU_TITLE = 4,
    SYSMENU_QUIT = 5,
    SYSMENU_CLOSE = 6,
};
constexpr int32_t SYSMENU_ITEM_COUNT = 6;
// Pictures: 0 the base, 1..6 the items, 7..12 the items highlighted, 13 and
// 14 the save and load items locked. A sheet with fewer pictures never opens.
constexpr int32_t SYSMENU_HOVER_PICTURES = 6; // item i highlighted is picture i + 6
constexpr int32_t SYSMENU_SAVE_LOCKED = 13;
constexpr int32_t SYSMENU_LOAD_LOCKED = 14;
constexpr int32_t SYSMENU_PICTURES_NEEDED = 15;

struct Sysmenu {
    int32_t open;                             // the menu is up
    int32_t hover;                            // the highlighted item, 0 none
    int32_t fadeStep;                         // fade position 1..10
    int32_t fading;                           // a fade-in or fade-out runs
    int32_t partCount;                        // images in "sysmenu.qip"
    QipEntry part[SYSMENU_PART_COUNT];        // picture k: image k + 1's directory entry
    ResidentBuf partMask[SYSMENU_PART_COUNT]; // its mask, laid out like the picture
    ResidentBuf hitMask; // "sysmnip.msk": the item under each pixel of picture 0
};
// Read-only view of gSysmenu (game/game_blocks.h); written only by game/.
namespace view {
extern const Sysmenu& gSysmenu;
} // namespace view

// Loads the sheet at game set-up (empty gSysmenu first): images 1..n of
// "sysmenu.qip" into SLOT_SYSMENU.. with their entries, masks 1..n of
// "sysmenu.msk" and the hit mask. 0 on an empty or oversized sheet or any
// failure (what was loaded stays for FreeSysmenuSheet).
int LoadSysmenuSheet();
// Frees the sheet's masks (each only when present). Surfaces stay.
void FreeSysmenuSheet();

// 1 while the menu is up.
int32_t IsSysmenuOpen();
// 1 while the menu fades in or out.
int32_t IsSysmenuFading();
// Opens the menu over the dimmed game screen: fades in with its sound
// unless EffectSkip is on, pauses the timers. A sheet without every picture
// and mask it draws leaves it closed.
void OpenSysmenu();
// Closes the menu with a fade-out, resuming the timers and redrawing the
// game screen.
void CloseSysmenu();
// Draws the menu, or one fade step of frames frames, into SLOT_FRAME.
void DrawSysmenu(int32_t frames);
// The keyboard's moves of the highlight: the item (1..6) highlighted after
// the move; while saving is locked they never reach save and load.
int32_t MoveSysmenuUp();
int32_t MoveSysmenuDown();
// Highlights item (1..6, 0 or -1 none).
void SetSysmenuHover(int32_t item);
// The item under the screen point (1..6), 0 none, -1 outside the menu.
int32_t HitTestSysmenu(int32_t x, int32_t y);
// Carries out the highlighted item; byMouse opens its questions without a
// selection and glides the cursor onto them. An item that hands over to a
// screen or question that does not open leaves the menu up.
void RunSysmenuItem(WndHandle window, int32_t byMouse);
// The screen point at the centre of item (1..6) of the menu's sheet, where a
// right click glides the cursor before the menu opens.
void GetSysmenuItemCentre(int32_t item, int32_t* x, int32_t* y);
