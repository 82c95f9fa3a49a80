/*
 * Manages the whole life of the scene's state blocks. Set-up clears every block. The return to the
 * title and a load first free the pictures through ReleaseScenePictures, then clear names and
 * records. The Reload functions read the pictures named in freshly loaded blocks back into their
 * slots and masks. ShiftSceneClocks and StopSceneMotion work on the running start times of layer
 * moves, zoom animations, tracks, the small screen, the overlay picture and the transition, and
 * IsSceneAnimating reads those same flags. Each reload stops at its first failure and returns 0,
 * and whatever was loaded before that failure stays in place.
 */
#include "scene/scene_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/consts.h"
#include "gfx/loaders.h"
#include "gfx/qip.h"
#include "gfx/slots.h"
#include "platform/plat_clock.h"
#include "scene/anm.h"
#include "scene/effects.h"
#include "scene/screenfx.h"
#include "scene/sprite_cover.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "scene/trans.h"
#include "scene/weather.h"
#include "scene/scene_blocks.h"

namespace {

// A reloaded track starts its first step this long after the load.
constexpr uint32_t ANM_RESTART_DELAY_MS = 500;
// The composition surface of sprite layer L (SPRITE_MASK_SLOT + L) has the
// size of its mask.
constexpr int32_t SPRITE_MASK_SLOT = SLOT_LAYER_COMPOSE;

// The mask name + ".msk" of the picture in slot; one of another size than
// the picture is not loaded (0), so that it is never read past its end.
int LoadNamedMask(int32_t slot, const char* name, uint8_t** mask, QipEntry* entry) {
    // The precision OVERLAY_NAME_SIZE - 1 caps how many characters of name are read, and the extra
    // 8 bytes hold the ".msk" suffix and the terminator.
    char file[OVERLAY_NAME_SIZE + 8];
    snprintf(file, sizeof file, "%.*s.msk", OVERLAY_NAME_SIZE - 1, name);
    // On success, entry receives the mask's width and height, which the callers compare with the
    // size they saved.
    return LoadSlotMask(slot, 1, file, CHIP_ARCHIVE, mask, entry);
}

void FreeSmallScreenMask() {
    // The pointer is zeroed after free, so a second teardown frees nothing twice.
    free(gSmallScreen.mask);
    gSmallScreen.mask = nullptr;
}

void FreeSpriteOverlayMasks() {
    for (SpriteOverlay& o : gSpriteOverlays) {
        free(o.mask);
        o.mask = nullptr;
    }
}

} // namespace

void ReleaseScenePictures(SceneTeardown kind) {
    if (kind != SCENE_TEARDOWN_EXIT) {
        StopMovie();
    }
    FreeSmallScreenMask();
    FreeSpriteOverlayMasks();
    // Every kind frees each layer's mask; only the zoom mask and the part animations depend on the
    // kind.
    for (int32_t l = 0; l < LAYER_COUNT; l++) {
        FreeLayerMask(l);
        if (kind != SCENE_TEARDOWN_TITLE) {
            FreeLayerZoomMask(l);
        }
        if (kind != SCENE_TEARDOWN_EXIT && gLayers[l].anmInUse) {
            FreeAnm(l);
            gLayers[l].anmInUse = 0;
        }
    }
    if (kind != SCENE_TEARDOWN_TITLE) {
        FreeRuleMask();
    }
    if (kind == SCENE_TEARDOWN_TITLE || (kind == SCENE_TEARDOWN_LOAD && gOverlayPic.shown)) {
        FreeSlot(SLOT_CUTIN);
    }
    FreeOverlayPicMask();
    FreeFil();
}

void InitSceneState() {
    gTrans = {};
    gShake = {};
    // Also the scene state: the pair at 7 / 8, the zoom centres at the
    // screen's centre.
    ResetLayers();
    gWeather = {};
    gOverlayPic = {};
    gRuleMask = {};
    gSmallScreen = {};
    gFlash = {};
    // The overlays' mask pointers are zeroed here without being freed, so this must run before any
    // overlay mask is loaded.
    memset(gSpriteOverlays, 0, sizeof gSpriteOverlays);
}

void ResetSceneState() {
    // The pictures are freed first, while the records still point to them; the memsets below would
    // otherwise lose those pointers.
    ReleaseScenePictures(SCENE_TEARDOWN_TITLE);
    // No effect animation, looping or not, runs on into the title.
    UnloadEffectSlots(gEffectSet);
    gShake.type = 0;
    CancelLayerMoves();
    memset(gSmallScreen.name, 0, sizeof gSmallScreen.name);
    for (SpriteOverlay& o : gSpriteOverlays) {
        o.shown = 0;
        memset(o.name, 0, sizeof o.name);
    }
    // This zeroes every animation record, including the running flags of its tracks, after the
    // teardown freed the parts of each layer that had anmInUse set.
    memset(gAnms, 0, sizeof gAnms);
    // An empty name makes ReloadLayers skip the layer, just as an empty overlay name makes
    // ReloadSpriteOverlays skip the overlay.
    for (LayerRecord& layer : gLayers) {
        memset(layer.name, 0, sizeof layer.name);
    }
    // An empty filName makes ReloadFil return 1 without loading anything.
    gWeather = {};
    gFlash = {};
    gOverlayPic = {};
}

void StartEmptyScene(int32_t transKind, uint32_t transMs) {
    gScene.spriteZoomCentre = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
    gScene.bgZoomTarget = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
    for (int32_t l = 0; l < LAYER_COUNT; l++) {
        gLayers[l].shown = 0;
        // Only layers 1 and up have additive cleared; layer 0 keeps its value.
        if (l >= 1) {
            gLayers[l].additive = 0;
        }
    }
    gSmallScreen.shown = 0;
    gSmallScreen.moving = 0;
    gSmallScreen.scrolling = 0;
    gScene.zoomAnchor = 0;
    ComposeScene(0);
    StartTrans(transKind, transMs);
}

void ReleaseSceneState() {
    FreeEffectSet();
    ReleaseScenePictures(SCENE_TEARDOWN_EXIT);
    // The rule alpha map is freed only here; no teardown kind frees it.
    FreeRuleAlpha();
}

void CancelLayerMoves() {
    // Once movesRunning is cleared, ShiftSceneClocks no longer shifts the moves and
    // IsSceneAnimating no longer waits on them. The per-layer fields are zeroed so that a later
    // move starts from nothing.
    gScene.movesRunning = 0;
    for (LayerRecord& rec : gLayers) {
        rec.fade = 0;
        rec.moving = 0;
        rec.dx = 0;
        rec.dy = 0;
        rec.from = {};
        rec.moveMs = 0;
    }
}

void ShiftSceneClocks(uint32_t ms) {
    // Only running timers are shifted. Example: a move started at 1000 ms, paused for 300 ms, gets
    // moveStart 1300, so the time elapsed since its start is the same as before the pause.
    if (gScene.movesRunning) {
        gScene.moveStart += ms;
    }
    if (gScene.zoomAnimsRunning) {
        gScene.zoomStart += ms;
    }
    // Only the tracks of shown layers: a hidden layer's animation is not
    // waited for and picks up where its clock stands when shown again.
    for (int32_t l = 0; l < ANM_LAYER_COUNT; l++) {
        if (!gLayers[l].shown) {
            continue;
        }
        for (int32_t k = 0; k < ANM_TRACK_COUNT; k++) {
            if (gAnms[l].state[k].running) {
                gAnms[l].state[k].startMs += ms;
            }
        }
    }
    if (gSmallScreen.scrolling) {
        gSmallScreen.scrollStart += ms;
    }
    if (gSmallScreen.moving) {
        gSmallScreen.moveStart += ms;
    }
    // The overlay picture's glide is shifted only while the picture is shown.
    if (gOverlayPic.shown && gOverlayPic.moving) {
        gOverlayPic.start += ms;
    }
    if (gTrans.active) {
        gTrans.start += ms;
    }
}

void StopSceneMotion() {
    if (gTrans.active) {
        // Draw one more step and keep its picture as the shown scene.
        UpdateTrans();
        // After UpdateTrans, this copies all of SLOT_FRAME into the slot that gScene.shownScene
        // names. The BLT_LIST_END entry ends the list.
        BltEntry list[2] = {
            {gScene.shownScene,
             SLOT_FRAME,
             {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
             {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
             0},
            {BLT_LIST_END, 0, {}, {}, 0},
        };
        BltList(list);
    }
    // The moves stop with no final step.
    gScene.movesRunning = 0;
    gTrans.active = 0;
}

int32_t IsSceneAnimating() {
    // A shake counts only while its count is 1 or more, so an endless one (0 or less) never holds
    // the script. A movie counts only while its wait is set. The flash and the weather are not
    // counted.
    return (gShake.type != 0 && gShake.count >= 1) ||
                   (gMovie.mode != MOVIE_MODE_OFF && gMovie.wait != 0) || gScene.zoomAnimsRunning ||
                   gSmallScreen.moving || gSmallScreen.scrolling || gTrans.active ||
                   gScene.movesRunning
               ? 1
               : 0;
}

int ReloadLayers() {
    // The saved part positions are copied out before loading and written back after it, so the
    // save's positions win over whatever loading sets. When the function returns 0 early, they are
    // not written back.
    static int32_t partX[LAYER_COUNT][ANM_PART_COUNT];
    static int32_t partY[LAYER_COUNT][ANM_PART_COUNT];
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        for (int32_t v = 0; v < ANM_PART_COUNT; ++v) {
            partX[L][v] = static_cast<int32_t>(gAnms[L].parts[v].x);
            partY[L][v] = static_cast<int32_t>(gAnms[L].parts[v].y);
        }
    }
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        LayerRecord& rec = gLayers[L];
        // These pointers are overwritten, not freed: after a load they hold whatever the save
        // held.
        rec.zoomMask = nullptr;
        rec.mask = nullptr;
        // A new mask can land at the old address with the same size, which GetSpriteMaskRuns would
        // take for a valid cache, so the cached runs are dropped here.
        ForgetSpriteMaskRuns(L);
        // A zoomed layer is marked so that its zoom picture is rebuilt, since its zoom mask was
        // just dropped.
        if (rec.zoomOn) {
            rec.zoomDirty = 1;
        }
        const char* maskName = nullptr;
        // A layer with part animations takes its mask name from the animation's base. A plain
        // layer uses its own name. A layer with neither loads nothing and gets no mask.
        if (rec.anmInUse) {
            if (!LoadAnmParts(L)) {
                return 0;
            }
            maskName = gAnms[L].base;
        } else if (rec.name[0] != '\0') {
            // The extra 8 bytes hold the ".qip" suffix and the terminator.
            char file[LAYER_NAME_SIZE + 8];
            snprintf(file, sizeof file, "%s.qip", rec.name);
            if (!LoadQipComposite(LayerBaseSlot(L), rec.partMask, CHIP_ARCHIVE, file)) {
                return 0;
            }
            maskName = rec.name;
        }
        // Layer 0 never gets a mask. A sprite's saved source window must be exactly {0, 0, mask
        // width, mask height`}`. Example: a 200 x 300 mask accepts src {0, 0, 200, 300} and
        // rejects {0, 0, 200, 299}. Its compose surface SPRITE_MASK_SLOT + L is created at that
        // same size.
        if (L > 0 && maskName != nullptr) {
            // A sprite is drawn through its mask over its whole picture:
            // the saved window must be the picture the mask was read for.
            QipEntry entry{};
            if (!LoadNamedMask(LayerBaseSlot(L), maskName, &rec.mask, &entry) ||
                rec.src.left != 0 || rec.src.top != 0 ||
                rec.src.right != static_cast<int32_t>(entry.width) ||
                rec.src.bottom != static_cast<int32_t>(entry.height) ||
                !CreateSlot(SPRITE_MASK_SLOT + L, static_cast<int32_t>(entry.width),
                            static_cast<int32_t>(entry.height))) {
                // A mask whose window or surface fails is freed, so no mask of the wrong size
                // stays on the layer.
                FreeLayerMask(L);
                return 0;
            }
        }
    }
    // All restarted tracks share one start time and so stay in step. Example: with the clock at
    // 10000 ms, each begins its first step at 10500.
    uint32_t restart = PlatGetTime() + ANM_RESTART_DELAY_MS;
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        for (AnmTrackState& t : gAnms[L].state) {
            if (t.running) {
                t.cur = 0;
                t.startMs = restart;
            }
        }
        for (int32_t v = 0; v < ANM_PART_COUNT; ++v) {
            gAnms[L].parts[v].x = static_cast<uint32_t>(partX[L][v]);
            gAnms[L].parts[v].y = static_cast<uint32_t>(partY[L][v]);
        }
    }
    return 1;
}

int ReloadRuleMask() {
    if (!gRuleMask.loaded) {
        return 1;
    }
    char name[RULE_NAME_SIZE];
    // The name is copied out because the next line clears the record that holds it.
    memcpy(name, gRuleMask.name, sizeof name);
    gRuleMask = {};
    return LoadRuleMask(name);
}

int ReloadOverlayPic() {
    if (!gOverlayPic.shown) {
        return 1;
    }
    char name[OVERLAY_NAME_SIZE];
    // The name is passed as a copy, so the argument does not alias the record being reloaded. The
    // record itself is not cleared, and its saved x and y are used.
    memcpy(name, gOverlayPic.name, sizeof name);
    return LoadOverlayPic(name, gOverlayPic.x, gOverlayPic.y);
}

int ReloadFil() {
    if (gWeather.filName[0] == '\0') {
        return 1;
    }
    char name[WEATHER_NAME_SIZE];
    // A copy of the name, as in ReloadOverlayPic.
    memcpy(name, gWeather.filName, sizeof name);
    return LoadFil(CHIP_ARCHIVE, name);
}

int ReloadSpriteOverlays() {
    for (int32_t i = 0; i < SPRITE_OVERLAY_COUNT; ++i) {
        SpriteOverlay& o = gSpriteOverlays[i];
        if (o.name[0] == '\0') {
            continue;
        }
        char file[OVERLAY_NAME_SIZE + 8];
        snprintf(file, sizeof file, "%s.qip", o.name);
        // The overlay is drawn through its mask at its saved size.
        QipEntry entry{};
        // The picture goes into the overlay's own slot, SLOT_CHAR_OVERLAY + i, and then its mask
        // is read for that slot.
        if (!LoadQipToSurface(SLOT_CHAR_OVERLAY + i, 1, CHIP_ARCHIVE, file) ||
            !LoadNamedMask(SLOT_CHAR_OVERLAY + i, o.name, &o.mask, &entry)) {
            return 0;
        }
        // A mask of another size than the saved w x h is freed and fails the reload, while the
        // picture stays in its slot. Example: saved 64 x 64 with a 64 x 63 mask returns 0.
        if (o.w != static_cast<int32_t>(entry.width) || o.h != static_cast<int32_t>(entry.height)) {
            free(o.mask);
            o.mask = nullptr;
            return 0;
        }
    }
    return 1;
}
