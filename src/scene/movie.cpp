#include "scene/movie.h"

MovieState gMovie;

// Placeholder until movies are built: there is never one to close.
void CloseMovie() {
    gMovie.mode = 0;
}
