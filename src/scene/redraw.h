// Redrawing the game screen outside the frame loop.
//
// Not built yet: RedrawGameScreen is a placeholder that draws nothing.
#pragma once

#include <cstdint>

void RedrawGameScreen(int32_t forThumbnail, int32_t withText);
