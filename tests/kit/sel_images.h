// The choice panel's row pictures, drawn by the kit: SelWnd0 (a normal row)
// and SelWnd1 (a highlighted row), 440 x 41 24-bit images with their masks.
#pragma once
#include "kit/qip.h"
#include "kit/ui_images.h"

#include <cstdint>
#include <vector>

namespace kit {

constexpr uint32_t kSelRowW = 440;
constexpr uint32_t kSelRowH = 41;
constexpr uint32_t kSelNormalFill = 0x283C64; // inside a normal row
constexpr uint32_t kSelHighFill = 0x6A4A20;   // inside a highlighted row
constexpr uint32_t kSelEdge = 0xD0D8E8;       // the one-pixel frame of both
constexpr uint32_t kSelMaskInside = 255;      // mask value inside a row
constexpr uint32_t kSelMaskOutside = 0;       // the two corner pixels of each end

// Row picture 0 (normal) or 1 (highlighted).
QipImageSource SelWndImage(int highlighted);
// Its mask: opaque but for the four corner pixels.
QipImageSource SelWndMask();
// "SelWnd0.qip", "SelWnd0.msk", "SelWnd1.qip", "SelWnd1.msk" for a CHIP.ARC.
std::vector<ChipEntry> SelWndChipEntries();

} // namespace kit
