// The background and character layers and the scene they compose.
//
// Not built yet: only the flags that the script's wait gate reads exist.
#pragma once

#include <cstdint>

#include "gfx/slots.h"

struct SceneState {
    int32_t shownSlot;        // the scene pair's shown slot (SLOT_SCENE_A or _B)
    int32_t backSlot;         // the slot the next scene is composed into
    int32_t movesRunning;     // the prepared layer moves run
    int32_t zoomAnimsRunning; // the zoom animations run
};
extern SceneState gScene;

// Redraws the scene, or the open screen, after the slots were re-created.
// Placeholder until the layers are built: there is nothing to redraw yet.
void RedrawAfterRestore();
