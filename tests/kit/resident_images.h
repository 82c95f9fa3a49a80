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

// The weather's sheets: snow.qip (112 x 42: small flakes in 14 x 14 cells at
// x 14, 28, 42 of the top row, large flakes in 28 x 28 cells at x 0, 28, 56
// below) and rain.qip (4 x 128: one drop per column 0..2), with their masks.
constexpr uint32_t kSnowSheetW = 112;
constexpr uint32_t kSnowSheetH = 42;
constexpr uint32_t kRainSheetW = 4;
constexpr uint32_t kRainSheetH = 128;
QipImageSource ResidentSnowImage();
QipImageSource ResidentSnowMask();
QipImageSource ResidentRainImage();
QipImageSource ResidentRainMask();

// "cursor", "snow", "rain", "sysmenu", "sysmnip" (mask only), "tdfilt",
// "new", "tvfrm0" and "score", as .qip and .msk entries of a CHIP.ARC.
std::vector<ChipEntry> ResidentMenuChipEntries();

} // namespace kit
