// The choice panel's row pictures, drawn by the kit: SelWnd0 (a normal row)
// and SelWnd1 (a highlighted row), 440 x 41 24-bit images with their masks.
// The engine writes a choice's text centred on x 176 of its row, so the bar a
// player sees is the row's left 352 pixels, centred there; the rest of the
// picture is masked out.
#pragma once
#include "kit/qip.h"
#include "kit/ui_images.h"

#include <cstdint>
#include <vector>

namespace kit {

constexpr uint32_t kSelRowW = 440;
constexpr uint32_t kSelRowH = 41;
constexpr uint32_t kSelTextCentre = 176;          // where the engine centres a choice's text
constexpr uint32_t kSelBarW = 2 * kSelTextCentre; // the visible bar: x 0 .. 351 of the row
constexpr uint32_t kSelNormalFill = 0x283C64;     // inside a normal row
constexpr uint32_t kSelHighFill = 0x6A4A20;       // inside a highlighted row
constexpr uint32_t kSelEdge = 0xD0D8E8;           // the one-pixel frame of both
constexpr uint32_t kSelMaskInside = 255;          // mask value inside the bar
constexpr uint32_t kSelMaskOutside = 0;           // right of the bar, and its corner pixels

// Row picture 0 (normal) or 1 (highlighted): the bar in its fill with a
// one-pixel frame, the row right of it in the fill too (masked out).
QipImageSource SelWndImage(int highlighted);
// The mask both rows share: opaque over the bar but for its four corner
// pixels, transparent right of it.
QipImageSource SelWndMask();
// "SelWnd0.qip", "SelWnd0.msk", "SelWnd1.qip", "SelWnd1.msk" for a CHIP.ARC.
std::vector<ChipEntry> SelWndChipEntries();

} // namespace kit
