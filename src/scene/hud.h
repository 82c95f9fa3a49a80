// The HUD and the TV frame: two decorations drawn into the finished frame
// from sheets loaded once at game set-up. The HUD is assembled from cells of
// its sheet by script variables 982..992; the TV frame is drawn when the
// TVFrame setting is on, in the layout variable 994 chooses. Nothing of it
// is kept between frames.
#pragma once

#include <cstdint>

// The masks of the two sheets, each laid out like its sheet (its own size).
struct HudSheets {
    uint8_t* hud; // "score.msk", the mask of the HUD sheet in SLOT_HUD
    int32_t hudWidth;
    int32_t hudHeight;
    uint8_t* tv; // "tvfrm0.msk", the mask of the frame sheet in SLOT_TVFRAME
    int32_t tvWidth;
    int32_t tvHeight;
};
// Read-only view of gHudSheets (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const HudSheets& gHudSheets;
} // namespace view

// Loads the HUD sheet (score.qip) into SLOT_HUD and the frame sheet
// (tvfrm0.qip) into SLOT_TVFRAME from CHIP.ARC, each with its mask. A mask
// of another size than its sheet fails. 1, or 0 at the first failure (what
// loaded before stays until FreeHudSheets).
int LoadHudSheets();
// Frees both masks (the surfaces go with the display).
void FreeHudSheets();

// The gauges' last cell.
constexpr int16_t HUD_GAUGE_MAX = 4;

// Draws the HUD (variable 982 = 1..8), the banner (variable 992 = 1 or 2)
// and, with the TVFrame setting on, the TV frame into SLOT_FRAME, each piece
// through its sheet's mask. A gauge variable (984, 985) outside 0..4 is
// drawn at the nearer end; one above 4 is also set to 4, a negative one
// keeps its value. A piece that does not lie inside its sheet is not drawn.
void DrawHudAndTvFrame();
