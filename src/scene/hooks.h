// What the scene tells, or asks of, the layers above it. The scene sits below
// the text drawn over it and the game that opens screens over it, so it never
// calls them: the game connects these at set-up (SetSceneHooks). Every entry
// starts as a no-op (NoHook: nothing done, 0 answered), so an entry the game
// leaves out does nothing and the scene calls each entry without testing it.
#pragma once

#include <cstdint>

#include "base/no_hook.h"

struct SceneHooks {
    // The shown scene was drawn again: whatever is blended over it (the
    // message window and the face) must be blended again too.
    void (*sceneComposed)() = NoHook;
    // The surfaces came back after a restore: the face must be composed
    // again, and an open screen or dialog draws its picture again (called
    // after the transition was stopped and the zooms marked for rescaling).
    void (*surfacesRestored)() = NoHook;
    // 1 while a screen, the popup menu or a dialog covers the scene, so a
    // restore leaves the picture to it instead of composing the scene.
    int32_t (*isScreenOpen)() = NoHook;
    // 1 while messages are skipped (a transition then ends at once).
    int32_t (*isMsgSkipping)() = NoHook;
    // 1 while the save, load or settings screen is open: the weather is
    // neither moved nor drawn under them.
    int32_t (*isWeatherHidden)() = NoHook;
};
// Read-only view of gSceneHooks (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const SceneHooks& gSceneHooks;
} // namespace view

// Replaces the hooks (all of them; pass {} to disconnect: every entry is its
// no-op again).
void SetSceneHooks(const SceneHooks& hooks);
