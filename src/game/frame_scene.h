// The shown scene copied into the frame slot where it is needed: only the
// rectangles drawn over since the last copy, or the whole scene when it
// changed. With TESSIVON_CHECK_QUIET set, each partial copy is compared with
// the scene whole.
#pragma once

#include <cstdint>

// Makes SLOT_FRAME hold the shown scene everywhere, as a copy of the whole
// scene would: copies only the rectangles of SLOT_FRAME written since the
// last call when the shown scene is the same slot with the same pixels (and,
// when an animation step composed the shown scene from the one copied last,
// the rectangle the step changed), otherwise the whole scene.
void CopyShownSceneChanged();
// Copies made so far by CopyShownSceneChanged: whole, and of changed parts
// only (for the tests).
struct SceneCopyCounts {
    uint32_t whole;
    uint32_t partial;
    uint32_t afterStep; // partial ones from a scene an animation step composed
};
SceneCopyCounts GetSceneCopyCounts();
// For the tests: 0 makes every copy whole, 1 (the default) allows partial
// ones. Returns the former setting.
int32_t SetPartialSceneCopies(int32_t on);
