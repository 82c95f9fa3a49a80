// Movie playback: one movie at a time, decoded by the platform's movie area
// into a surface of the movie's own size in the display's pixel format, and
// copied (or scaled) into the frame the frame update names. The sound plays
// through the mixer at the music volume. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

struct PlatMovie;

constexpr int32_t MOVIE_PATH_SIZE = 260;

struct MovieState {
    int32_t mode;               // 0 no movie, 1 and 2 full screen, 3 blended over the scene
    int32_t wait;               // nonzero: the script waits for the movie
    PlatMovie* stream;          // the open movie; NULL when none is open
    Surface* frame;             // its current frame, at the movie's size
    int64_t savedTime;          // ms into the movie, remembered across a display-mode switch
    char name[MOVIE_PATH_SIZE]; // the movie's path, for reopening
};
// Read-only view of gMovie (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const MovieState& gMovie;
} // namespace view

// The movie's picture scaled to the size it is drawn at, kept while the
// picture stays: a movie's picture changes about every 33 ms and the game's
// frame every 15 ms, so most updates copy the kept picture instead of
// scaling again. It belongs to the open movie: freed when the movie closes or
// is suspended for a display-mode switch, and made again after.
struct MovieScaledState {
    Surface* picture; // NULL until a scaled update; the destination rectangle's size
    uint64_t serial;  // the movie's picture it holds (its picture count); 0 none
    int32_t filter;   // the UseFilt it was scaled with
    int32_t off;      // 1: every update scales afresh (tests and benchmarks compare)
};
// Read-only view of gMovieScaled (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const MovieScaledState& gMovieScaled;
} // namespace view

// Opens the movie file at path (reopen 0; a path longer than the name buffer
// is refused), or the movie remembered by SuspendMovie at its remembered time
// (reopen 1; path is then ignored and may be NULL). 1 or 0; on failure
// nothing stays open and a line on standard error names the file as it was
// opened and the reason: a fault of the file itself is noted
// (base/filefault.h) and told by ReportFileFault, e.g. "tessivon: cannot play
// the movie: /game/op.avi is missing".
int OpenMovie(const char* path, int32_t reopen);
// What StartMovie did.
enum MovieStart : int32_t {
    MOVIE_STARTED = 0,
    MOVIE_OPEN_FAILED = 1, // the file could not be opened as a movie
    MOVIE_PLAY_FAILED = 2, // it opened but could not play; it is closed again
};
// The script's modes of a movie.
enum MovieWaitMode : int32_t {
    MOVIE_WAIT_NONE = 0,       // full screen, the script goes on
    MOVIE_WAIT_FULL = 1,       // full screen, the script waits
    MOVIE_WAIT_OVER_SCENE = 2, // over the scene at half transparency, the script waits
};
// What gMovie.mode says is playing: the script's wait mode + 1.
enum MovieMode : int32_t {
    MOVIE_MODE_OFF = 0,        // no movie
    MOVIE_MODE_FULL = 1,       // full screen, the script goes on
    MOVIE_MODE_FULL_WAIT = 2,  // full screen, the script waits
    MOVIE_MODE_OVER_SCENE = 3, // blended over the scene, the script waits
};
// The script's movie: the wait flag takes waitMode (another value counts as
// MOVIE_WAIT_FULL), then the movie at path opens and plays, and the mode
// becomes waitMode + 1. On failure no movie is open and the mode is 0.
MovieStart StartMovie(const char* path, int32_t waitMode);
// Makes the frame surface and starts the opened movie: its clock, its decoding
// and its sound. 1 or 0 (the caller then closes it).
int PlayMovie();
// Draws the movie's current frame into rect of the surface: copied when rect's
// right and bottom are the frame's size, else scaled (filtered when the
// UseFilt setting is on) once per picture into gMovieScaled and copied from
// there while the picture stays; every call draws the whole rectangle,
// whatever was drawn over it since. 1 when the movie has ended or failed and
// has been closed (also when none is open), 0 when a frame was drawn, or
// while the movie's first picture has not come yet (then nothing is drawn).
int UpdateMovie(Surface* surface, const SlotRect& rect);
// 1 once the open movie has given a picture (UpdateMovie draws from then
// on); 0 before, and when no movie is open.
int32_t MovieHasPicture();
// Stops the open movie's decoding and sound and frees them; the mode returns
// to 0. Safe to call when nothing is open, and twice.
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
// Stops the clock and the sound while the window is inactive; nothing without
// a movie.
void PauseMovie();
// Runs them again when the window is active; nothing without a movie.
void ResumeMovie();
// Before a display-mode switch: remembers the movie's time and closes it
// (the mode stays, so that the movie is reopened on the new display).
void SuspendMovie();
