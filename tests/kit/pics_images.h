// Pictures of the script's screen pictures, drawn by the kit for the demo and
// the tests: the HUD sheet ("score") and the TV frame sheet ("tvfrm0") that
// game set-up loads, an overlay picture, small-screen pictures (with a mask,
// without one, and with a mask of the wrong size) and a sprite overlay. Every
// picture and mask is a plain function of the pixel position, so a test can
// model what the engine must draw from the same sources.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/qip.h"
#include "kit/ui_images.h"

namespace kit {

// The HUD sheet: every cell the HUD takes lies inside it (the lamps reach
// x 372, the banners y 296).
constexpr uint32_t kHudSheetW = 400;
constexpr uint32_t kHudSheetH = 300;
// The TV frame sheet: the screen's size, the bars where they are shown.
constexpr uint32_t kTvFrameW = 800;
constexpr uint32_t kTvFrameH = 600;
// CUTIN1: the overlay picture.
constexpr uint32_t kCutinW = 120;
constexpr uint32_t kCutinH = 80;
// SMALL1 (with a mask) and SMALL2 (without one): small-screen pictures.
constexpr uint32_t kSmall1W = 400;
constexpr uint32_t kSmall1H = 300;
constexpr uint32_t kSmall2W = 300;
constexpr uint32_t kSmall2H = 200;
// BADGE: a sprite overlay picture.
constexpr uint32_t kBadgeSize = 40;

QipImageSource HudSheetImage();
QipImageSource HudSheetMask();
QipImageSource TvFrameImage();
QipImageSource TvFrameMask();
QipImageSource CutinImage();
QipImageSource CutinMask();
QipImageSource Small1Image();
QipImageSource Small1Mask();
QipImageSource Small2Image();
QipImageSource BadgeImage();
QipImageSource BadgeMask();

// A piece of a sheet drawn to the screen: size, place in the sheet and on
// the screen.
struct SheetPiece {
    int32_t w, h, sx, sy, x, y;
};
// The HUD's pieces, in drawing order, for script variables 982..992 (v[0]
// is variable 982), as the HUD is laid out: the panels, the mode number,
// the switch, both gauges (limited to 0..4), the counters, the lamps, then
// the banner.
std::vector<SheetPiece> HudPiecesRef(const int16_t* v);
// The TV frame's bars for variable 994 (0: with the bottom bar).
std::vector<SheetPiece> TvFramePiecesRef(int16_t layout);
// The w x h window at (x, y) of an image (24-bit planes or 8-bit values),
// with its x, y and keyed fields cleared.
QipImageSource CropSource(const QipImageSource& image, uint32_t x, uint32_t y, uint32_t w,
                          uint32_t h);

// "CUTIN1", "SMALL1" (.qip, .msk), "SMALL2.qip", "BADGE" (.qip, .msk), and
// pictures whose masks have another size than they: "CUTBAD", "SMBAD" and
// "BDBAD" (.qip, .msk), for a CHIP.ARC. The HUD and frame sheets are among
// the resident entries (kit/ui_images.h).
std::vector<ChipEntry> PicsChipEntries();

} // namespace kit
