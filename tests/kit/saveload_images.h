// The save and load screens' sheets drawn by the kit ("save.qip" and
// "load.qip", their masks "save.msk" and "load.msk", the hit masks
// "saveip.msk" and "loadip.msk"), with every part where the screen expects
// it, and the kit's own model of the screen they make.
#pragma once
#include "kit/blend_ref.h"
#include "kit/qip.h"
#include "kit/ui_images.h"

#include <cstdint>
#include <vector>

namespace kit {

// 23 images: the base, the row frames (normal pages 0..9, normal page 10,
// hovered pages 0..9, hovered page 10), the slot labels of pages 0..10, the
// tabs (normal, hovered, current page), the switch button (normal,
// hovered) and the close button (normal, hovered).
constexpr uint32_t kSaveLoadImages = 23;
// Where the kit places them.
constexpr uint32_t kSlFrameX = 190, kSlFrameY = 10, kSlFrameW = 480, kSlFrameH = 543;
constexpr uint32_t kSlLabelX = 40, kSlLabelY = 10, kSlLabelW = 128;
constexpr uint32_t kSlTabsX = 150, kSlTabsY = 560, kSlTabsW = 280, kSlTabsH = 32;
constexpr uint32_t kSlSwitchX = 600, kSlButtonY = 560, kSlButtonW = 60, kSlButtonH = 24;
constexpr uint32_t kSlCloseX = 680;
// A row's band: 135 pixels at a pitch of 136.
constexpr uint32_t kSlRowPitch = 136, kSlRowH = 135;
// The base's mask inside the rows' area (the game shows through).
constexpr uint32_t kSlScreenMask = 112;

// mode 0: the save screen's sheet, 1: the load screen's.
std::vector<QipImageSource> SaveLoadSheetImages(uint32_t mode);
std::vector<QipImageSource> SaveLoadSheetMasks(uint32_t mode);
// 800 x 600: rows 1..4 over the row frames' bands, the tab of page k (5 + k)
// over its cell, 16 the switch button, 17 close, else 0.
QipImageSource SaveLoadHitMask();
// The files of both screens, for CHIP.ARC.
std::vector<ChipEntry> SaveLoadChipEntries();

// The screen the kit expects on page (0..10) with item hover (0 none) over
// the game picture game: the precomposed sheet's base, each row's label and
// frame band (hovered frame for the hovered row), the tabs (current page,
// hovered, normal), the switch and close buttons. Text, thumbnails and the
// NEW mark are not part of the model.
RgbImage SaveLoadScreenRef(const RgbImage& game, uint32_t mode, uint32_t page, uint32_t hover);

} // namespace kit
