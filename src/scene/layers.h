// The background and character layers and the scene they compose.
//
// Layer 0 is the background, layers 1..3 the character sprites (sprite s is
// layer s + 1). ComposeScene draws every layer, the sprite overlays and the
// small screen into the back slot of the scene pair; the caller then swaps
// the pair so that the new picture becomes the shown scene. Timed moves and
// zoom animations are interpolated here once per frame.
#pragma once

#include <cstdint>

#include "base/consts.h"
#include "gfx/slots.h"

constexpr int32_t LAYER_COUNT = 4;
constexpr int32_t SPRITE_COUNT = 3;
constexpr int32_t LAYER_NAME_SIZE = 12;
constexpr int32_t SCENE_CENTRE_X = 400;
constexpr int32_t SCENE_CENTRE_Y = 300;

// The base picture slot of layer L (part v of its animation is this + v).
constexpr int32_t LayerBaseSlot(int32_t layer) {
    return SLOT_LAYER_PARTS + SLOT_LAYER_PARTS_STRIDE * layer;
}

struct LayerRecord {
    uint32_t shown;    // the layer is drawn
    uint32_t anmInUse; // picture and parts come from a part animation
    uint32_t additive; // sprites: blend additively
    uint32_t partMask; // part mask the picture was composed with
    SlotRect src;      // background: the 800 x 600 scroll window; sprite: {0, 0, w, h}
    SlotRect dst;      // background: the screen; sprite: its place on the screen
    uint8_t* mask;     // sprites: 8-byte aligned, src width x src height bytes
    char name[LAYER_NAME_SIZE];
    int32_t fade;    // while moving: 1 fade in, -1 fade out, 0 none
    uint32_t moving; // a timed move is prepared or running
    int16_t dx;
    int16_t dy;
    SlotRect from; // the rectangle at the start of the move
    uint32_t moveMs;
    double zoom;        // current factor; 1.0 is no zoom
    uint32_t zoomOn;    // the layer is drawn zoomed
    uint32_t zoomDirty; // the zoomed picture must be rebuilt
    uint32_t zoomable;  // the last zoom computation gave non-empty rectangles
    SlotRect zoomSrc;
    SlotRect zoomDst;  // screen coordinates
    uint8_t* zoomMask; // zoomDst width x height bytes
    uint32_t zoomAnim; // a zoom animation is prepared or running
    double zoomFrom;
    double zoomTo;
    uint32_t zoomMs;
};
// Read-only view of gLayers (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const LayerRecord (&gLayers)[LAYER_COUNT];
} // namespace view

struct ScenePoint {
    int32_t x;
    int32_t y;
};

struct SceneState {
    int32_t shownScene;   // the scene pair's shown slot (SLOT_SCENE_A or _B)
    int32_t backScene;    // the slot the next scene is composed into
    int32_t movesRunning; // the prepared layer moves run since moveStart
    uint32_t moveStart;
    int32_t zoomAnimsRunning; // the zoom animations run since zoomStart
    uint32_t zoomStart;
    // [0]: draw the kept sprite animations over the transition; [L]: sprite
    // layer L kept a running part animation through the last transition.
    uint32_t transAnmPending[LAYER_COUNT];
    ScenePoint spriteZoomCentre; // fixed point of sprite zooms in anchor mode 1
    ScenePoint bgZoomCentre;     // the screen point the background is zoomed about
    ScenePoint bgZoomTarget;     // where that centre travels during a zoom animation
    int32_t zoomAnchor;          // 1: sprites zoom about spriteZoomCentre
    int32_t menuBgBuilt;
};
// Read-only view of gScene (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const SceneState& gScene;
} // namespace view

// Zeroes the four layer records (zoom 1.0), their animation records and the
// scene state, with the
// scene pair at 7 / 8 and the zoom centres at the screen centre. Masks are
// freed first.
void ResetLayers();
// Frees the sprite mask and the zoom mask of a layer (pointers zeroed).
void FreeLayerMask(int32_t layer);
void FreeLayerZoomMask(int32_t layer);

// Composes the scene into gScene.backScene; forThumbnail whitens the
// background through its ".mos" mask for a save thumbnail. No swap.
void ComposeScene(int32_t forThumbnail);
// The composition's passes alone (no hook told, nothing recorded): what
// ComposeScene draws into gScene.backScene.
void ComposeSceneWhole(int32_t forThumbnail);
// Adds one blit-list entry per current animation part of the layer to list
// from index count (the part's picture at its position shifted by offX,
// offY, into dstSlot) and returns the new count. Steps whose part number lies
// outside the picture set draw nothing. list has room for ANM_TRACK_COUNT more.
int32_t AddAnmParts(BltEntry* list, int32_t count, int32_t layer, int32_t dstSlot, int32_t offX,
                    int32_t offY);
// The slot the sprite of layer is blended from: its composition slot, after
// the picture and its animation parts are copied there, or the picture's own
// slot when nothing is drawn over the picture, no zoom reads the composition
// slot and the copy would be exact.
int32_t PrepareSpriteSource(int32_t layer);
// Shown scene becomes the back scene; the back scene the other of 7 and 8.
void SwapScenes();
// How many times the scenes were swapped so far: a changed count means the
// shown scene may hold another picture.
uint32_t GetSceneSwapCount();
// Advances the timed moves (while movesRunning) and the zoom animations
// (while zoomAnimsRunning) to the clock. A hidden layer's zoom animation does
// not advance: it ends where it stands.
void UpdateLayerMoves();
void UpdateLayerZoom();
// Recompute a layer's zoomSrc, zoomDst and zoomable.
void CalcBgZoom(double factor, int32_t cx, int32_t cy);
void CalcSpriteZoom(int32_t sprite, double factor);
// Each coordinate floor(v x factor + 0.5), held inside the 32-bit range.
SlotRect ScaleRect(const SlotRect& src, double factor);
int RectsDiffer(const SlotRect& a, const SlotRect& b);
// The alpha of a sprite's move fade at time now: -1 when the sprite is not
// faded now, else 0..255.
int32_t CalcMoveFadeAlpha(int32_t layer, uint32_t now);
// The drawing order of the sprites: the less zoomed lie under the more zoomed.
void GetSpriteOrder(int32_t order[SPRITE_COUNT]);
// Rebuilds the picture after every slot was re-created and reloaded.
void RedrawAfterRestore();
// The part animations changed: every shown zoomed layer rebuilds its zoomed
// picture at the next composition.
void InvalidateShownZooms();
// The dimmed menu background must be built again from the scene
// (InvalidateMenuBg), or was just built (MarkMenuBgBuilt).
void InvalidateMenuBg();
void MarkMenuBgBuilt();

// Darkens a rectangle of a mask for the life of the object: each byte m
// becomes (m x alpha) >> 8 and the saved bytes are written back at the end.
// Without a mask, with a rectangle outside the mask, or when the copy cannot
// be allocated, the mask is left untouched.
struct MaskFade {
    MaskFade(uint32_t alpha, uint8_t* mask, int32_t rowLength, int32_t rows, const SlotRect& rect);
    ~MaskFade();
    MaskFade(const MaskFade&) = delete;
    MaskFade& operator=(const MaskFade&) = delete;

    SlotRect rect;
    int32_t rowLength;
    uint8_t* saved;
    uint8_t* mask;
};

// Creates the frame image, the scene pair and the background's composition
// and zoom surfaces (800 x 600 each) and the rule alpha map. 1 or 0.
int CreateSceneSlots();
