// What the sprites cover in the scene they are composed into.
//
// A sprite drawn through its mask at full strength (no move fade, not
// additive, not zoomed) writes its own picture's colour fields wherever its
// mask byte is 255, whatever lay under it. The composition leaves the
// background out under those pixels: the sprite overwrites them anyway. The
// opaque runs of each mask row are worked out once per mask and kept until
// the mask changes.
#pragma once

#include <cstdint>

#include "base/consts.h"
#include "gfx/blend.h"
#include "gfx/surface.h"
#include "scene/layers.h"

// Columns [begin, end) of one row; empty when begin >= end.
struct MaskRun {
    int32_t begin;
    int32_t end;
};

// The longest run of 255 in each row of the mask of sprite layer 1..3, as the
// composition reads it (RectWidth(src) x RectHeight(src) bytes): one entry per
// row, empty where the row has no run worth leaving out. Worked out at the
// first call for a mask and kept until FreeLayerMask or ForgetSpriteMaskRuns;
// NULL for another layer, a layer without a mask, an empty source rectangle
// or when memory runs out.
const MaskRun* GetSpriteMaskRuns(int32_t layer);
// Drops the opaque runs kept for a layer's mask: call whenever the bytes of
// the mask change other than by FreeLayerMask and a new allocation.
void ForgetSpriteMaskRuns(int32_t layer);

// The columns of each scene row that opaque sprite pixels will cover: at most
// one span per sprite and row, in scene coordinates.
struct SceneCover {
    MaskRun span[SCREEN_HEIGHT][SPRITE_COUNT];
    int32_t count[SCREEN_HEIGHT];
};

// Empties the cover.
void ClearSceneCover(SceneCover* cover);
// Adds what a sprite blend with this plan covers: in each drawn row j, the
// part of mask row plan.posB.y + j's run that lies in the drawn columns. The
// caller makes sure the blend will run exactly so (PlanBlend), through the
// unchanged mask the runs belong to, neither additive nor keyed. Rows beyond
// SCREEN_HEIGHT, and spans past the cover's room, are left out (covered
// less, never more).
void AddSpriteCover(SceneCover* cover, const BlendPlan& plan, const MaskRun* runs);
// Copies rectangle srcRect of src to (x, y) of dst, as BltFastSurface does
// without a key, except the pixels of dst that the cover covers. The caller
// has checked that both rectangles lie inside their surfaces, the depths
// agree and the surfaces differ; rows past the cover's height are copied
// whole.
void CopyUncovered(Surface* dst, int32_t x, int32_t y, const Surface* src, const SlotRect& srcRect,
                   const SceneCover& cover);

// Switches the composition's shortcut (the background left out under opaque
// sprite pixels) on or off and returns the previous setting; on by default. Every setting gives the
// same pixels: the tests use it to compare the two.
int32_t SetSceneShortcuts(int32_t on);
// 1 while the shortcuts are on.
int32_t UseSceneShortcuts();
