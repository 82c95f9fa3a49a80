#include "scene/movie.h"

#include "base/not_built.h"
#include "base/consts.h"
#include "gfx/slots.h"
#include "scene/layers.h"

MovieState gMovie;

// Not built yet: there is no movie, so it has ended.
int UpdateMovie(Surface* /*surface*/, const SlotRect& /*rect*/) {
    NOT_BUILT_YET();
    return 1;
}

// Not built yet: there is never a movie to close.
void CloseMovie() {
    NOT_BUILT_YET();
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

int32_t IsMovieWaited() {
    return gMovie.mode != 0 && gMovie.wait != 0 ? 1 : 0;
}

void SkipMovie() {
    UpdateMovie(GetSlotSurface(gScene.shownScene), {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    FreeSlot(SLOT_MOVIE);
    CloseMovie();
    gMovie.wait = 0;
    gMovie.mode = 0;
}

// Not built yet: there is no movie to open.
int OpenMovie(const char* /*path*/, int32_t /*reopen*/) {
    NOT_BUILT_YET();
    return 0;
}

// Not built yet: nothing plays.
int PlayMovie() {
    NOT_BUILT_YET();
    return 0;
}

// Not built yet: no stream runs.
void PauseMovie() {
    NOT_BUILT_YET();
}

// Not built yet: no stream runs.
void ResumeMovie() {
    NOT_BUILT_YET();
}

// Not built yet: there is no movie to remember.
void SuspendMovie() {
    NOT_BUILT_YET();
}
