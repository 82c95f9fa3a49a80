// The changes to the layers that the script's scene instructions ask for:
// loading a background, a sprite or a part animation into a layer, showing
// them, preparing and starting their moves and zoom animations, zooming them
// and placing the zoom centres. The script reads and checks the operands
// (layer, sprite and part numbers in range, names that fit a layer's name
// field) and reports a failed load; these only change the scene.
#pragma once

#include <cstdint>

#include "scene/layers.h"

// Why a layer's picture could not be loaded, and the file that failed.
enum SceneLoadFailure : int32_t {
    SCENE_LOAD_FILE = 1,  // the file could not be read
    SCENE_LOAD_ALLOC = 2, // the memory for its mask could not be allocated
};
struct SceneLoadError {
    int32_t kind; // a SceneLoadFailure
    char file[LAYER_NAME_SIZE + 8];
};

// Loads the part animation name + ".anm" into layer 0..3 with its origin at
// (x, y): the background's scroll window starts there, a sprite is placed
// there with its mask (the set's base name + ".msk"). The layer is shown,
// unzoomed; a sprite no longer keeps its animation over a transition. 0 with
// error filled when a file fails (the layer keeps what was done so far).
int LoadLayerAnm(int32_t layer, const char* name, int32_t x, int32_t y, SceneLoadError* error);
// Shows the background name + ".qip" (its parts by partMask) with its scroll
// window at (x, y), unzoomed, the zoom centre and target at the screen's
// centre. The picture is loaded only when the name or the parts changed or a
// part animation had the layer. 0 with error filled when it fails.
int LoadBg(const char* name, int32_t x, int32_t y, uint32_t partMask, SceneLoadError* error);
// Shows sprite 0..2 as name + ".qip" (its parts by partMask) with its mask
// name + ".msk", placed at (x, y), unzoomed; it no longer keeps its animation
// over a transition. The picture and mask are loaded only when the name or
// the parts changed or a part animation had the layer. 0 with error filled
// when a file fails.
int LoadSprite(int32_t sprite, const char* name, int32_t x, int32_t y, uint32_t partMask,
               SceneLoadError* error);

// Shows or hides the background; shows or hides a sprite; makes a sprite
// blend additively or normally.
void ShowBg(int32_t shown);
void ShowSprite(int32_t sprite, int32_t shown);
void SetSpriteAdditive(int32_t sprite, int32_t additive);

// Composes the scene the next transition shows, and has the transition draw
// the kept sprite animations over it.
void PrepareTransScene();

// Prepares a move of layer 0..3 by (dx, dy) over ms (0: none) from where it
// stands, fading the sprite in (1) or out (-1) on the way. StartLayerMoves
// runs the prepared moves from now.
void PrepareLayerMove(int32_t layer, int16_t dx, int16_t dy, uint32_t ms, int32_t fade);
void StartLayerMoves(uint32_t now);
// Prepares a zoom animation of layer 0..3 from its zoom to percent over ms
// (0: none). StartLayerZooms runs the prepared ones from now.
void PrepareLayerZoom(int32_t layer, int32_t percent, uint32_t ms);
void StartLayerZooms(uint32_t now);

// Zooms sprite 0..2 by factor; a factor of 1.0, or one that leaves nothing
// to draw, draws it unzoomed (its zoomed picture is freed).
void ZoomSprite(int32_t sprite, double factor);
// Zooms the background by factor (at least 1.0) about the current centre;
// the centre then moves to (cx, cy). Unzoomed (a factor of 1.0, or nothing
// to draw) the centre is the screen's. The zoom target is the new centre.
void ZoomBg(double factor, int32_t cx, int32_t cy);
// The point a background zoom animation moves the centre to.
void SetBgZoomTarget(int32_t x, int32_t y);
// The fixed point of sprite zooms in anchor mode 1; the shown zoomed sprites
// are zoomed about it again.
void SetSpriteZoomCentre(int32_t x, int32_t y);
// 1: sprites zoom about the sprite zoom centre; otherwise about their own.
void SetZoomAnchor(int32_t mode);
