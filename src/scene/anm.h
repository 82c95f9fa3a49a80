// Part animations of the layers.
//
// Not built yet: no animation track exists, so none is ever waited for.
#pragma once

#include <cstdint>

constexpr int ANM_LAYER_COUNT = 4;
constexpr int ANM_TRACK_COUNT = 100;

// 1 while an animation track of one of the layers still has its wait flag.
int IsAnmWaiting();
// Asks a track of a layer to stop at its next frame.
void RequestTrackStop(int32_t layer, int32_t track);
// Clears the wait flag of every track of every layer.
void ClearAnmWaits();
