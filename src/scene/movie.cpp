#include "scene/movie.h"

#include "gfx/slots.h"

MovieState gMovie;

int UpdateMovie(Surface* /*surface*/, const SlotRect& /*rect*/) {
    return 1;
}

// Placeholder until movies are built: there is never one to close.
void CloseMovie() {
    gMovie.mode = 0;
}

void EndMovie() {
    gMovie.mode = 0;
    CloseMovie();
}

void StopMovie() {
    if (gMovie.mode != 0) {
        FreeSlot(SLOT_MOVIE);
        EndMovie();
    }
}
