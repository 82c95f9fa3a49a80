// The resident interface pictures that game set-up loads besides the message
// window and the choice rows, drawn by the kit: the game cursor, the snow and
// rain particles, the popup menu's sheet with its masks and hit mask, the
// dimming picture of the menu background, the NEW mark, the TV frame and the
// HUD, each with its mask.
#pragma once
#include "kit/qip.h"
#include "kit/ui_images.h"

#include <cstdint>
#include <vector>

namespace kit {

constexpr uint32_t kSysmenuImages = 15;      // images in "sysmenu.qip" (and "sysmenu.msk")
constexpr uint32_t kDimFilterRgb = 0x102040; // "tdfilt.qip": one colour over the screen
constexpr uint32_t kDimFilterMask = 160;     // "tdfilt.msk": the same value everywhere

// The game cursor's sheet: one 32 x 32 cell, light grey; and its mask, the
// triangle below the diagonal from the top-left corner (the hot spot).
QipImageSource ResidentCursorImage();
QipImageSource ResidentCursorMask();

// "cursor", "snow", "rain", "sysmenu", "sysmnip" (mask only), "tdfilt",
// "new", "tvfrm0" and "score", as .qip and .msk entries of a CHIP.ARC.
std::vector<ChipEntry> ResidentMenuChipEntries();

} // namespace kit
