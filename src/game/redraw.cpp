/*
 * Redraws the game screen outside the frame loop, keeps a dimmed copy of it as the menu
 * background, and takes save thumbnails. RedrawGameScreen draws every game layer into SLOT_FRAME.
 * DrawMenuBg uses it once to blend the dimmed picture into SLOT_MENU_BG, then only copies that
 * cached slot until the built flag is cleared. The thumbnail captures draw the screen in thumbnail
 * form, capture it, and draw it normally again.
 */
#include "game/redraw.h"

#include <cstdlib>

#include "base/consts.h"
#include "game/frame.h"
#include "game/game_layers.h"
#include "game/screens.h"
#include "game/game_blocks.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "gfx/surface.h"
#include "gfx/thumb.h"
#include "scene/effects.h"
#include "scene/hud.h"
#include "scene/screenfx.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "text/face.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"

MenuBgMask gMenuBgMask;
const MenuBgMask& view::gMenuBgMask = ::gMenuBgMask;

namespace {

constexpr SlotRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};

// Copies the whole screen rectangle from slot src to slot dst, using a one-blit list closed by its
// BLT_LIST_END entry.
void CopySlot(int32_t dst, int32_t src) {
    BltEntry list[2] = {{dst, src, kScreenRect, kScreenRect, 0}, {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
}

} // namespace

int LoadMenuBgMask() {
    // Freeing first lets a second load replace the old mask; invalidating makes the next
    // DrawMenuBg build again with the new mask.
    FreeMenuBgMask();
    InvalidateMenuBg();
    QipEntry entry{};
    // On failure, width and height are not set.
    if (!LoadSlotMask(SLOT_DIM_FILTER, 1, "tdfilt.msk", CHIP_ARCHIVE, &gMenuBgMask.bytes, &entry)) {
        return 0;
    }
    gMenuBgMask.width = static_cast<int32_t>(entry.width);
    gMenuBgMask.height = static_cast<int32_t>(entry.height);
    return 1;
}

void FreeMenuBgMask() {
    free(gMenuBgMask.bytes);
    gMenuBgMask = {};
}

void RedrawGameScreen(int32_t forThumbnail, int32_t withText) {
    NoteFrameDrawnElsewhere();
    GameLayerOptions layers;
    layers.scene = LAYER_SCENE_COMPOSED;
    layers.forThumbnail = forThumbnail;
    layers.text = withText ? LAYER_TEXT_AS_IS : LAYER_TEXT_NONE;
    DrawGameLayers(layers);
}

int DrawMenuBg() {
    if (!view::gScene.menuBgBuilt) {
        if (gMenuBgMask.bytes == nullptr) {
            return 0;
        }
        // The full current screen, text included, is drawn into SLOT_FRAME as the blend's source.
        RedrawGameScreen(0, 1);
        // The mask is laid out like the dimming picture; a picture smaller
        // than the screen leaves the blend undrawn.
        MaskPlane mask = {gMenuBgMask.bytes, gMenuBgMask.width, gMenuBgMask.height};
        BlendSurface({SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0}, {0, 0}, SLOT_MENU_BG, SLOT_FRAME,
                     SLOT_DIM_FILTER, {0, 0}, 0, &mask, BLEND_MASK);
        MarkMenuBgBuilt();
    }
    // Each call after the build only copies the cached picture, one blit.
    CopySlot(view::gScene.shownScene, SLOT_MENU_BG);
    return 1;
}

void CaptureSceneThumbnail() {
    // The text is redrawn before and after, so it matches whichever form of the screen SLOT_FRAME
    // holds.
    RedrawMsgText(1);
    RedrawGameScreen(1, 1);
    if (CaptureThumbnail(SLOT_FRAME, &gScreens.thumb)) {
        gScreens.thumbValid = 1;
    }
    // This puts the normal, non-thumbnail picture back into SLOT_FRAME after the capture.
    RedrawGameScreen(0, 1);
    RedrawMsgText(1);
}

void CaptureSceneThumbnailUnseen() {
    // The back-buffer write notes taken here are put back after the restore.
    BackWriteMark mark = SaveBackWrites();
    Surface* frame = GetSlotSurface(SLOT_FRAME);
    Surface* kept = nullptr;
    SlotRect all{};
    if (frame != nullptr) {
        all = {0, 0, frame->width, frame->height};
        // If no copy can be made, the capture still runs but the frame is not put back.
        kept = CreateSurface(frame->width, frame->height, frame->format);
        if (kept != nullptr) {
            BltFastSurface(kept, 0, 0, frame, all, 0);
        }
    }
    CaptureSceneThumbnail();
    // The frame is restored only when the slot still holds the same surface it held before the
    // capture.
    if (kept != nullptr && GetSlotSurface(SLOT_FRAME) == frame) {
        BltFastSurface(frame, 0, 0, kept, all, 0);
        // The frame slot is no copy of the scene (noted whole by the take
        // above); the back buffer holds the picture it held, presented or
        // not, and its notes say so again.
        RestoreBackWrites(mark);
    }
    DestroySurface(kept);
}
