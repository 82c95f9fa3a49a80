// Redrawing the game screen outside the frame loop, and the dimmed menu
// background.
//
// Not built yet: both are placeholders that draw nothing.
#pragma once

#include <cstdint>

void RedrawGameScreen(int32_t forThumbnail, int32_t withText);
// Draws the dimmed game picture behind the popup menu and the yes/no dialog
// into the shown scene.
void DrawMenuBg();
