// A step of the part animations recomposes only the rectangle it changed.
//
// Every composition of the scene pair is remembered per scene slot: what the
// picture depends on beside the animations' parts (the layers' places, the
// masks, the overlays, the pictures' write counts, ...), the parts each
// track drew, and the slot's write count once drawn. Two compositions with
// the same dependencies differ only inside the rectangles of the parts that
// differ, so a step recomposes the back scene only there (when that slot
// still holds its remembered composition), and the frame copies only there
// from the new shown scene.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

// Records that ComposeScene just drew gScene.backScene (slot) whole; a
// thumbnail's composition (forThumbnail) is not one a step may build on.
void NoteSceneComposed(int32_t slot, int32_t forThumbnail);

// After a step of the part animations, composes gScene.backScene only inside
// the screen rectangle where its remembered composition and the parts drawn
// now differ: the background, each sprite and each overlay clipped to it, in
// the composition's order, so that its pixels are those ComposeScene draws.
// 0, with nothing drawn, when that cannot be proven: the slot was written
// since, or anything beside the parts changed, or a layer is zoomed or moving,
// the small screen is shown; the caller then composes whole. 1 when done,
// with *changed the rectangle where the new picture differs from the shown
// scene (the whole screen when that is not known; empty {0,0,0,0} when
// nothing differs). No hook is told: the caller decides what to rebuild.
// With check nonzero, the whole composition is drawn after the partial one
// and compared; a difference aborts, naming the row.
int32_t ComposeSceneAnmStep(int32_t check, SlotRect* changed);

// 1 when the shown scene holds the composition slot held at write count
// writes except inside *area (empty {0,0,0,0} when they are equal), both
// remembered compositions with the same dependencies; 0 when not known.
int32_t GetSceneChangeSince(int32_t slot, uint32_t writes, SlotRect* area);

// Steps composed in part and whole so far (for the tests).
struct ComposeStepCounts {
    uint32_t partial;
    uint32_t whole;
};
ComposeStepCounts GetComposeStepCounts();
// For the tests: 0 makes every step compose the whole scene, 1 (the
// default) allows partial ones. Returns the former setting.
int32_t SetPartialComposeSteps(int32_t on);
