// Movie playback.
//
// Not built yet: only the mode and wait flag that the script's wait gate reads
// exist; CloseMovie is a placeholder.
#pragma once

#include <cstdint>

struct MovieState {
    int32_t mode; // 0 no movie
    int32_t wait; // nonzero: the script waits for the movie
};
extern MovieState gMovie;

void CloseMovie();
