// Movies: a file's first video stream decoded into pictures of the display's
// pixel format, its first audio stream played through the sound mixer.
//
// Decoding (libavformat, libavcodec, libswscale, libswresample) runs on a
// thread of the movie's own, a few frames ahead. The movie clock follows the
// sound when the movie has sound (the frames the mixer took from its buffer),
// else the platform clock; it stops while the movie is paused. Each update
// hands over the frame the clock puts there: frames whose time has passed are
// dropped, and the frame stays while the next one is not due.
//
// sdl backend: the update takes what the thread has decoded so far. headless
// backend: the update waits for the thread until the frames and the sound the
// clock needs are there, so a run with a movie gives the same pictures and the
// same sound every time.
//
// The first update shows the first picture even when its time is still to
// come (files whose picture starts a little after their sound), so that the
// movie never shows an empty frame. The movie ends with its picture: sound
// that outlasts the last frame is cut.
//
// Mono sound plays at its own level on both sides.
//
// Every failure prints one line "tessivon: movie <path>: <reason>" on
// standard error. Main thread only (the decoding thread is the movie's own).
#pragma once

#include <cstdint>
#include <string>

#include "platform/plat_display.h"

struct PlatMovie;
struct PlatSoundDevice;

// Frames larger than this on either side are refused.
constexpr int32_t PLAT_MOVIE_MAX_SIDE = 4096;

// Why a movie file could not be opened, or the damage its decoding met
// partway, for the caller to tell.
struct PlatMovieFault {
    std::string path;   // the path as opened ('/' for '\', the case found on disk)
    int32_t error;      // the system's error number when the file could not be opened or read
    const char* reason; // else what is wrong with its contents; NULL when the file is not at fault
};

// Opens the movie file at path with the clock at startMs (a later start skips
// the pictures and sound before it), frames in format (16, 24 or 32 bits).
// NULL when the file cannot be opened (for any reason the system gives:
// that reason is told), is not a regular file (a named pipe is refused
// without waiting for a writer), is no movie, has no video stream or one
// whose codec cannot be decoded, or frames of a size outside
// 1..PLAT_MOVIE_MAX_SIDE; also when FFmpeg's libraries, loaded at the first
// call, cannot be. The failure is told on standard error in one line
// "tessivon: movie <path as opened>: <reason>", except that a fault of the
// file itself is given in *fault instead when fault is not NULL (the caller
// tells it); fault->reason stays NULL for a failure that is not the file's.
PlatMovie* PlatOpenMovie(const char* path, int64_t startMs, const PlatPixelFormat& format,
                         PlatMovieFault* fault = nullptr);
// The frames' width and height.
void PlatGetMovieSize(const PlatMovie* movie, int32_t* width, int32_t* height);
// 1 when the file has an audio stream that can be decoded (after the start:
// and that plays).
int PlatMovieHasSound(const PlatMovie* movie);
// Starts decoding and the clock. The sound plays through a buffer of device
// (none when device is NULL or the movie has no sound), heard while the
// window is inactive when globalFocus is set. 1 on success; 0 when the
// decoding thread cannot start.
int PlatStartMovie(PlatMovie* movie, PlatSoundDevice* device, int globalFocus);
// Writes the frame the clock puts now into pixels (the movie's size, rows
// pitch bytes apart) when it differs from the one written last; until a
// frame has been written, the first one whatever its time. Keeps the sound
// buffer filled. 1 while the movie runs, 0 once it has ended (the last frame
// has had its time, or the stream broke off), whether or not the sound goes
// on longer.
int PlatUpdateMovie(PlatMovie* movie, uint8_t* pixels, int32_t pitch);
// 1 once an update has written a frame (before that, pixels hold nothing of
// the movie); 0 when NULL.
int PlatMovieHasPicture(const PlatMovie* movie);
// How many frames updates have written into their pixels so far: the count
// moves each time an update writes one, so a caller that keeps something made
// from the picture (a scaled copy) makes it again only when the count moved.
// 0 before the first frame and when NULL.
uint64_t PlatGetMoviePictureCount(const PlatMovie* movie);
// Stops and restarts the clock and the sound; nothing when NULL.
void PlatPauseMovie(PlatMovie* movie);
void PlatResumeMovie(PlatMovie* movie);
// The clock in milliseconds since the start of the movie.
int64_t PlatGetMovieTime(const PlatMovie* movie);
// The sound's volume in hundredths of a decibel (-10000..0); 0 until set.
void PlatSetMovieVolume(PlatMovie* movie, int32_t hundredthsDb);
// Damage the decoding thread met partway through the file, the first it
// met: a read that failed (fault->error, the system's reason); else
// (fault->reason) data its decoders could not decode ("a frame does not
// decode"), or a damaged stretch its demuxer skipped to find its data again
// ("a damaged stretch was skipped"), each only when a whole packet read
// after it shows that the data goes on; else data that stops more than half
// a second before the end its container gives (its duration from the
// header, or its video's frame count at its frame rate, each counted from
// the time 0 or the file's first time, whichever is earlier, so that a file
// whose times start late is whole), told as a file cut short when the file
// ends about there, else as "its movie breaks off at a damaged stretch
// before the file ends". Errors met before a decoder gave a whole frame (the
// stream's start, or a seek's) do not count. 1 the first time it is asked
// after the thread met it, with *fault set; 0 otherwise (also for a
// container that gives no length, whose end cannot be told from a cut). The
// movie plays as before: damaged frames show as the decoder made them, and
// it ends where the data ends.
int PlatTakeMovieDamage(PlatMovie* movie, PlatMovieFault* fault);
// Ends the thread and frees everything; safe with NULL.
void PlatCloseMovie(PlatMovie* movie);
