#include "scene/movie.h"

MovieState gMovie;

int UpdateMovie(Surface* /*surface*/, const SlotRect& /*rect*/) {
    return 1;
}

// Placeholder until movies are built: there is never one to close.
void CloseMovie() {
    gMovie.mode = 0;
}
