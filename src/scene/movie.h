// Movie playback.
//
// Not built yet: all but the mode and wait flag that the script's wait gate
// and the frame update read; the calls below do nothing meanwhile.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

struct MovieState {
    int32_t mode; // 0 no movie, 1 and 2 full screen, 3 blended over the scene
    int32_t wait; // nonzero: the script waits for the movie
};
extern MovieState gMovie;

// Draws the movie's current frame into rect of the surface: 1 when the movie
// ended or failed. Not built yet: there is no movie, so it has ended.
int UpdateMovie(Surface* surface, const SlotRect& rect);
// Stops and closes the playing movie, if any; the mode returns to 0.
void CloseMovie();
// The movie ended: the mode is 0 and the movie closed.
void EndMovie();
// Stops the movie, when one plays: its blend slot is freed and it ends.
void StopMovie();
// 1 while a movie plays that the script waits for.
int32_t IsMovieWaited();
// The player stops the movie the script waits for: its current frame stays as
// the shown scene, its blend slot is freed, it closes, and the script no
// longer waits (mode and wait 0).
void SkipMovie();
// Opens the movie file at path (reopen 0), or the movie remembered by
// SuspendMovie at its remembered time (reopen 1; path is then ignored). 1 or
// 0. Not built yet: there is no movie to open.
int OpenMovie(const char* path, int32_t reopen);
// Starts the opened movie. 1 or 0. Not built yet: 0.
int PlayMovie();
// Stops the stream while the window is inactive; nothing without a movie.
void PauseMovie();
// Runs the stream again when the window is active; nothing without a movie.
void ResumeMovie();
// Before a display-mode switch: remembers the movie's time and closes it.
void SuspendMovie();
