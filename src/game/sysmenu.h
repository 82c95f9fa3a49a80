// The popup menu: six items (save, load, settings, return to the title, quit,
// close) over the dimmed game screen, opened by a right click or a key.
//
// Not built yet: the menu itself. It never opens meanwhile: the queries
// answer "closed", the openers and the item actions do nothing.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"

// Where the menu's base picture goes on the screen.
constexpr int32_t SYSMENU_X = 265;
constexpr int32_t SYSMENU_Y = 198;

// 1 while the menu is up. Not built yet: 0.
int32_t IsSysmenuOpen();
// 1 while the menu fades in or out. Not built yet: 0.
int32_t IsSysmenuFading();
// Opens the menu (fading in, its timers paused). Not built yet: nothing opens.
void OpenSysmenu();
// Closes the menu with a fade-out. Not built yet: nothing.
void CloseSysmenu();
// The keyboard's moves of the highlight: the item (1..6) highlighted after
// the move. Not built yet: 0.
int32_t MoveSysmenuUp();
int32_t MoveSysmenuDown();
// Highlights item (1..6, 0 none). Not built yet: nothing.
void SetSysmenuHover(int32_t item);
// The item under the screen point, 0 none, -1 outside the menu. Not built
// yet: -1.
int32_t HitTestSysmenu(int32_t x, int32_t y);
// Carries out the highlighted item; byMouse opens its questions without a
// selection and glides the cursor onto them. Not built yet: nothing.
void RunSysmenuItem(WndHandle window, int32_t byMouse);
// The screen point at the centre of item (1..6) of the menu's sheet, where a
// right click glides the cursor before the menu opens.
void GetSysmenuItemCentre(int32_t item, int32_t* x, int32_t* y);
