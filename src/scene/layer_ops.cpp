/*
 * Carries out the script's scene instructions on the shared layer records gLayers, where layer 0
 * is the background and layers 1..3 are sprites 0..2, and on the scene state gScene. The loaders
 * read pictures, masks and part animations from CHIP_ARCHIVE into a layer's slots and reset its
 * zoom. The Prepare functions store each layer's move or zoom parameters, and the Start functions
 * set the shared start time and running flag that UpdateLayerMoves and UpdateLayerZoom then read.
 * The zoom setters compute the zoomed rectangles at once through CalcBgZoom and CalcSpriteZoom.
 */
#include "scene/layer_ops.h"

#include <cstdio>
#include <strings.h>

#include "base/alloc.h"
#include "base/consts.h"
#include "gfx/loaders.h"
#include "gfx/qip.h"
#include "gfx/slots.h"
#include "scene/anm.h"
#include "scene/scene_blocks.h"

namespace {

// Records the kind and the file name, cut to fit the field, and returns 0 so a loader can return
// its result directly.
int FailLoad(SceneLoadError* error, int32_t kind, const char* file) {
    error->kind = kind;
    snprintf(error->file, sizeof error->file, "%s", file);
    return 0;
}

void DropSpriteZoom(int32_t layer) {
    gLayers[layer].zoomOn = 0;
    FreeLayerZoomMask(layer);
    FreeSlot(SLOT_LAYER_ZOOM + layer);
    gLayers[layer].zoom = 1.0;
}

// Loads the layer's sprite mask from name + ".msk" (image 1) for a picture
// of picture's size: the composition reads the mask at the picture's size, so
// a mask of another size cannot be read and fails like a damaged one. 0 with
// error filled when it fails.
int LoadSpriteMask(int32_t layer, const char* name, const QipEntry& picture,
                   SceneLoadError* error) {
    char file[LAYER_NAME_SIZE + 8];
    snprintf(file, sizeof file, "%s.msk", name);
    FreeLayerMask(layer);
    QipEntry entry = {};
    uint32_t bpp = 0;
    // The size is checked from the header before anything is allocated, and once more on the entry
    // after the image is read.
    if (!ReadQipEntry(CHIP_ARCHIVE, file, 1, &entry, &bpp) || entry.width != picture.width ||
        entry.height != picture.height) {
        return FailLoad(error, SCENE_LOAD_FILE, file);
    }
    // One byte per pixel; a picture of size 0 gives a null mask and fails as an allocation.
    size_t size = static_cast<size_t>(entry.width) * entry.height;
    LayerRecord& rec = gLayers[layer];
    // FreeLayerMask left rec.mask NULL, which a failed allocation keeps.
    rec.mask = size == 0 ? nullptr : AllocAligned8(size);
    if (rec.mask == nullptr) {
        return FailLoad(error, SCENE_LOAD_ALLOC, file);
    }
    if (!LoadQipImage8(file, CHIP_ARCHIVE, &entry, rec.mask, size, 1) ||
        entry.width != picture.width || entry.height != picture.height) {
        // A failed read frees the mask again, so the layer is left with no mask.
        FreeLayerMask(layer);
        return FailLoad(error, SCENE_LOAD_FILE, file);
    }
    return 1;
}

} // namespace

int LoadLayerAnm(int32_t layer, const char* name, int32_t x, int32_t y, SceneLoadError* error) {
    char file[LAYER_NAME_SIZE + 8];
    snprintf(file, sizeof file, "%s.anm", name);
    LayerRecord& rec = gLayers[layer];
    gAnms[layer].originX = x;
    gAnms[layer].originY = y;
    if (rec.anmInUse) {
        FreeAnm(layer);
        rec.anmInUse = 0;
    }
    // anmInUse is set before LoadAnm, so after a failed load the next load into this layer still
    // frees it first.
    rec.anmInUse = 1;
    gAnms[layer].state[0].steps = 0;
    if (!LoadAnm(CHIP_ARCHIVE, file, layer)) {
        return FailLoad(error, SCENE_LOAD_FILE, file);
    }
    // The background takes a screen-sized scroll window at (x, y) drawn over the whole screen; a
    // sprite takes its base picture's size at (x, y) and a compose slot of that size.
    if (layer == 0) {
        rec.src = {x, y, x + SCREEN_WIDTH, y + SCREEN_HEIGHT};
        rec.dst = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        rec.shown = 1;
    } else {
        // The animation's base picture (picture 0 of its set) gives the size.
        const QipEntry& picture = gAnms[layer].parts[0];
        if (!LoadSpriteMask(layer, gAnms[layer].base, picture, error)) {
            return 0;
        }
        int32_t w = static_cast<int32_t>(picture.width);
        int32_t h = static_cast<int32_t>(picture.height);
        CreateSlot(SLOT_LAYER_COMPOSE + layer, w, h);
        rec.dst = {x, y, x + w, y + h};
        rec.src = {0, 0, w, h};
        rec.shown = 1;
        gScene.transAnmPending[layer] = 0;
    }
    rec.zoomOn = 0;
    if (layer != 0) {
        FreeLayerZoomMask(layer);
        FreeSlot(SLOT_LAYER_ZOOM + layer);
    }
    rec.zoom = 1.0;
    if (layer == 0) {
        gScene.bgZoomCentre = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
    }
    return 1;
}

int LoadBg(const char* name, int32_t x, int32_t y, uint32_t partMask, SceneLoadError* error) {
    LayerRecord& bg = gLayers[0];
    int reload = 0;
    if (bg.anmInUse) {
        FreeAnm(0);
        bg.anmInUse = 0;
        reload = 1;
    }
    // The scroll window and screen place are set on every call, even when the picture is kept.
    bg.src = {x, y, x + SCREEN_WIDTH, y + SCREEN_HEIGHT};
    bg.dst = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    // An animation in the layer forces the picture to be loaded again even when name and parts
    // match; names compare without case, so "ROOM" and "room" are the same picture.
    if (reload || strcasecmp(name, bg.name) != 0 || partMask != bg.partMask) {
        bg.partMask = partMask;
        snprintf(bg.name, sizeof bg.name, "%s", name);
        char file[LAYER_NAME_SIZE + 8];
        snprintf(file, sizeof file, "%s.qip", name);
        if (!LoadQipComposite(LayerBaseSlot(0), partMask, CHIP_ARCHIVE, file)) {
            return FailLoad(error, SCENE_LOAD_FILE, file);
        }
    }
    bg.zoom = 1.0;
    gScene.bgZoomCentre = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
    gScene.bgZoomTarget = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
    bg.shown = 1;
    bg.zoomOn = 0;
    return 1;
}

int LoadSprite(int32_t sprite, const char* name, int32_t x, int32_t y, uint32_t partMask,
               SceneLoadError* error) {
    int32_t layer = sprite + 1;
    LayerRecord& rec = gLayers[layer];
    int reload = strcasecmp(name, rec.name) != 0 || partMask != rec.partMask;
    if (rec.anmInUse) {
        FreeAnm(layer);
        rec.anmInUse = 0;
        reload = 1;
    }
    if (reload) {
        // The old mask is freed only when the picture will be loaded anew; otherwise the loaded
        // mask stays in use.
        FreeLayerMask(layer);
    }
    char file[LAYER_NAME_SIZE + 8];
    snprintf(file, sizeof file, "%s.qip", name);
    QipEntry entry = {};
    uint32_t bpp = 0;
    // The header is read on every call for the size, so the place and source rectangle are set
    // even when the picture is kept.
    if (!ReadQipEntry(CHIP_ARCHIVE, file, 1, &entry, &bpp)) {
        return FailLoad(error, SCENE_LOAD_FILE, file);
    }
    int32_t w = static_cast<int32_t>(entry.width);
    int32_t h = static_cast<int32_t>(entry.height);
    rec.dst = {x, y, x + w, y + h};
    rec.src = {0, 0, w, h};
    if (reload) {
        rec.partMask = partMask;
        snprintf(rec.name, sizeof rec.name, "%s", name);
        if (!LoadQipComposite(LayerBaseSlot(layer), partMask, CHIP_ARCHIVE, file)) {
            return FailLoad(error, SCENE_LOAD_FILE, file);
        }
        if (!LoadSpriteMask(layer, name, entry, error)) {
            return 0;
        }
        CreateSlot(SLOT_LAYER_COMPOSE + layer, w, h);
    }
    rec.shown = 1;
    // A sprite always ends unzoomed, even when its picture was kept.
    DropSpriteZoom(layer);
    gScene.transAnmPending[layer] = 0;
    return 1;
}

void ShowBg(int32_t shown) {
    gLayers[0].shown = shown != 0;
}

void ShowSprite(int32_t sprite, int32_t shown) {
    gLayers[sprite + 1].shown = shown != 0;
}

void SetSpriteAdditive(int32_t sprite, int32_t additive) {
    gLayers[sprite + 1].additive = additive != 0;
}

void PrepareTransScene() {
    ComposeScene(0);
    gScene.transAnmPending[0] = 1;
}

// ms 0 prepares no move. from keeps the starting rectangle that UpdateLayerMoves offsets: the
// scroll window for the background, the screen place for a sprite.
void PrepareLayerMove(int32_t layer, int16_t dx, int16_t dy, uint32_t ms, int32_t fade) {
    LayerRecord& rec = gLayers[layer];
    rec.moving = ms != 0;
    rec.dx = dx;
    rec.dy = dy;
    rec.moveMs = ms;
    rec.fade = fade;
    rec.from = layer == 0 ? rec.src : rec.dst;
}

// One start time serves all prepared moves, so those started together run in step.
void StartLayerMoves(uint32_t now) {
    gScene.movesRunning = 1;
    gScene.moveStart = now;
}

void PrepareLayerZoom(int32_t layer, int32_t percent, uint32_t ms) {
    LayerRecord& rec = gLayers[layer];
    rec.zoomAnim = ms != 0;
    rec.zoomFrom = rec.zoom;
    // percent becomes a factor (150 gives 1.5); the animation starts from the layer's current
    // zoom.
    rec.zoomTo = percent * 0.01;
    rec.zoomMs = ms;
}

void StartLayerZooms(uint32_t now) {
    gScene.zoomAnimsRunning = 1;
    gScene.zoomStart = now;
}

void ZoomSprite(int32_t sprite, double factor) {
    LayerRecord& rec = gLayers[sprite + 1];
    // The rectangles are computed first; a sprite that would land wholly off screen, or a factor
    // of 1.0, leaves it unzoomed instead.
    CalcSpriteZoom(sprite, factor);
    if (rec.zoomable && factor != 1.0) {
        rec.zoomOn = 1;
        rec.zoomDirty = 1;
        rec.zoom = factor;
    } else {
        DropSpriteZoom(sprite + 1);
    }
}

void ZoomBg(double factor, int32_t cx, int32_t cy) {
    LayerRecord& bg = gLayers[0];
    // The rectangles are computed about the old centre; the new centre (cx, cy) is only stored
    // afterwards and takes effect at the next computation.
    CalcBgZoom(factor, gScene.bgZoomCentre.x, gScene.bgZoomCentre.y);
    if (bg.zoomable && factor != 1.0) {
        bg.zoom = factor;
        bg.zoomOn = 1;
        bg.zoomDirty = 1;
        gScene.bgZoomCentre = {cx, cy};
    } else {
        bg.zoomOn = 0;
        bg.zoom = 1.0;
        gScene.bgZoomCentre = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
    }
    gScene.bgZoomTarget = gScene.bgZoomCentre;
}

void SetBgZoomTarget(int32_t x, int32_t y) {
    gScene.bgZoomTarget = {x, y};
}

void SetSpriteZoomCentre(int32_t x, int32_t y) {
    gScene.spriteZoomCentre = {x, y};
    for (int32_t s = 0; s < SPRITE_COUNT; s++) {
        LayerRecord& rec = gLayers[s + 1];
        // Only shown, zoomed sprites are computed again now; the others use the new centre at
        // their next zoom.
        if (rec.shown && rec.zoomOn) {
            CalcSpriteZoom(s, rec.zoom);
            rec.zoomDirty = 1;
        }
    }
}

void SetZoomAnchor(int32_t mode) {
    gScene.zoomAnchor = mode;
}
