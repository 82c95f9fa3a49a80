// The background and character layers and the scene they compose.
//
// Not built yet: only the flags that the script's wait gate reads exist.
#pragma once

#include <cstdint>

constexpr int32_t SLOT_SCENE_A = 7;
constexpr int32_t SLOT_SCENE_B = 8;

struct SceneState {
    int32_t shownSlot;        // the scene pair's shown slot (SLOT_SCENE_A or _B)
    int32_t backSlot;         // the slot the next scene is composed into
    int32_t movesRunning;     // the prepared layer moves run
    int32_t zoomAnimsRunning; // the zoom animations run
};
extern SceneState gScene;
