// Redrawing the whole game screen outside the frame loop (for save
// thumbnails and screens that close), the dimmed menu background, and the
// scene thumbnail taken before a save.
#pragma once

#include <cstdint>

// The dimming picture's mask ("tdfilt.msk"), loaded at game set-up.
struct MenuBgMask {
    uint8_t* bytes; // 8-byte aligned, width x height
    int32_t width;  // the size of the dimming picture
    int32_t height;
};
// Read-only view of gMenuBgMask (game/game_blocks.h); written only by game/.
namespace view {
extern const MenuBgMask& gMenuBgMask;
} // namespace view

// Loads "tdfilt.msk" from CHIP.ARC (clearing the built flag first) for the
// dimming picture already in SLOT_DIM_FILTER. 1, or 0 (no mask) when it is
// missing, damaged or of another size than the picture.
int LoadMenuBgMask();
void FreeMenuBgMask();

// Draws the complete game screen into SLOT_FRAME in the frame update's
// order, advancing nothing: the scene (composed again and swapped), the
// weather, the effect animations, the screen effect, the HUD and TV frame,
// and with withText (when no transition runs) the choices, the message, the
// face window and the click-wait icon. forThumbnail composes the background
// as a save thumbnail shows it.
void RedrawGameScreen(int32_t forThumbnail, int32_t withText);
// Builds the dimmed game screen into SLOT_MENU_BG once (until
// view::gScene.menuBgBuilt is cleared) and copies it into the shown scene. 0 when
// the dimming mask is missing and nothing was built yet, else 1.
int DrawMenuBg();
// Captures the scene thumbnail for the next save into gScreens.thumb
// (thumbValid 1 on success), leaving the screen as it was drawn.
void CaptureSceneThumbnail();
// The same for a capture after the frame was presented: the frame image
// (which may be the back buffer itself, shown again if the window is exposed
// before the next frame) is put back as it was.
void CaptureSceneThumbnailUnseen();
