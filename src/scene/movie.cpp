#include "scene/movie.h"

#include <cstdio>
#include <cstring>

#include "platform/plat_display.h"
#include "platform/plat_movie.h"
#include "platform/plat_stderr.h"
#include "base/cfg.h"
#include "base/filefault.h"
#include "base/consts.h"
#include "gfx/display.h"
#include "gfx/scale.h"
#include "gfx/slots.h"
#include "scene/layers.h"
#include "scene/scene_blocks.h"
#include "sound/snd_device.h"
#include "sound/snd_stream.h"
#include "sound/sndmgr.h"

MovieState gMovie;
const MovieState& view::gMovie = ::gMovie;
MovieScaledState gMovieScaled;
const MovieScaledState& view::gMovieScaled = ::gMovieScaled;

namespace {

constexpr int32_t MOVIE_VOLUME_CLASS = 0; // the music's volume and mute
// What a movie's file-fault line says was being done.
constexpr const char* kCannotPlayMovie = "cannot play the movie";

// The movie's volume: the music's, silent when the music is muted.
int32_t MovieVolume() {
    return GetMute(MOVIE_VOLUME_CLASS) ? PLAT_SOUND_SILENT
                                       : VolumeToDsb(GetVolume(MOVIE_VOLUME_CLASS));
}

void FreeScaledPicture() {
    DestroySurface(gMovieScaled.picture);
    gMovieScaled.picture = nullptr;
}

void FreeMovieStream() {
    PlatCloseMovie(gMovie.stream);
    gMovie.stream = nullptr;
    DestroySurface(gMovie.frame);
    gMovie.frame = nullptr;
    FreeScaledPicture();
}

bool SameFormat(const SurfaceFormat& a, const SurfaceFormat& b) {
    return a.bpp == b.bpp && a.redMask == b.redMask && a.greenMask == b.greenMask &&
           a.blueMask == b.blueMask;
}

// The movie's frame scaled into rect of the surface (which it lies in). The
// scale goes into gMovieScaled when the kept one is not of this picture, size,
// format and filter, and the kept one is copied: a copy gives the bytes the
// scale gives, since the scale of a rectangle depends on its size and the
// picture alone.
void DrawScaledFrame(Surface* surface, const SlotRect& rect, int32_t filter) {
    const Surface* frame = gMovie.frame;
    SlotRect whole{0, 0, frame->width, frame->height};
    int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (gMovieScaled.off || !IsRectInSurface(surface, rect)) {
        ScaleSurface(whole, surface, frame, rect, nullptr, nullptr, filter, 0);
        return;
    }
    uint64_t serial = PlatGetMoviePictureCount(gMovie.stream);
    Surface* kept = gMovieScaled.picture;
    if (kept == nullptr || kept->width != w || kept->height != h ||
        !SameFormat(kept->format, surface->format)) {
        FreeScaledPicture();
        kept = gMovieScaled.picture = CreateSurface(w, h, surface->format);
        if (kept == nullptr) {
            ScaleSurface(whole, surface, frame, rect, nullptr, nullptr, filter, 0);
            return;
        }
        gMovieScaled.serial = 0; // no picture yet: a drawn picture counts from 1
    }
    if (gMovieScaled.serial != serial || gMovieScaled.filter != filter) {
        ScaleSurface(whole, kept, frame, {0, 0, w, h}, nullptr, nullptr, filter, 0);
        gMovieScaled.serial = serial;
        gMovieScaled.filter = filter;
    }
    BltFastSurface(surface, rect.left, rect.top, kept, {0, 0, w, h}, 0);
}

// Tells, in the file-fault line, damage the movie's thread met partway
// through the file (a failed read, a file cut short), once a movie. The note
// is left alone: nothing failed that the game reports.
void TellMovieDamage() {
    PlatMovieFault fault;
    if (!PlatTakeMovieDamage(gMovie.stream, &fault)) {
        return;
    }
    FileFault told;
    if (fault.error != 0) {
        FormatOpenFault(&told, fault.path.c_str(), fault.error);
    } else {
        FormatFileFault(&told, FILE_FAULT_DAMAGED, fault.path.c_str(), nullptr, fault.reason);
    }
    PrintFileFault(kCannotPlayMovie, nullptr, told);
}

} // namespace

int OpenMovie(const char* path, int32_t reopen) {
    FreeMovieStream();
    int64_t start = 0;
    if (reopen) {
        start = gMovie.savedTime;
    } else {
        if (path == nullptr || strlen(path) >= sizeof gMovie.name) {
            PlatPrintErr("tessivon: movie %s: the path is too long\n", path ? path : "");
            return 0;
        }
        snprintf(gMovie.name, sizeof gMovie.name, "%s", path);
        gMovie.savedTime = 0;
    }
    const SurfaceFormat& f = view::gDisplay.format;
    PlatPixelFormat format{f.bpp, f.redMask, f.greenMask, f.blueMask};
    PlatMovieFault fault;
    gMovie.stream = PlatOpenMovie(gMovie.name, start, format, &fault);
    if (gMovie.stream == nullptr && fault.reason != nullptr) {
        // The file's own fault, noted and told in one line with the path as
        // it was opened.
        if (fault.error != 0) {
            NoteOpenFault(fault.path.c_str(), fault.error);
        } else {
            NoteFileFault(FILE_FAULT_DAMAGED, fault.path.c_str(), nullptr, fault.reason);
        }
        ReportFileFault(kCannotPlayMovie, nullptr);
    }
    return gMovie.stream != nullptr ? 1 : 0;
}

int PlayMovie() {
    if (gMovie.stream == nullptr) {
        return 0;
    }
    int32_t w = 0, h = 0;
    PlatGetMovieSize(gMovie.stream, &w, &h);
    DestroySurface(gMovie.frame);
    FreeScaledPicture();
    gMovie.frame = CreateSurface(w, h, view::gDisplay.format);
    if (gMovie.frame == nullptr) {
        return 0;
    }
    PlatSoundDevice* device = nullptr;
    int32_t globalFocus = 0;
    if (HasSndDevice(view::gSndMgr)) {
        device = view::gSndMgr->device->dsound;
        globalFocus = view::gSndMgr->device->globalFocus;
    }
    PlatSetMovieVolume(gMovie.stream, MovieVolume());
    return PlatStartMovie(gMovie.stream, device, globalFocus);
}

MovieStart StartMovie(const char* path, int32_t waitMode) {
    // A mode the frame update does not know would never be drawn and, waited
    // for, would hold the script for good: it plays full screen and waited.
    if (waitMode < MOVIE_WAIT_NONE || waitMode > MOVIE_WAIT_OVER_SCENE) {
        waitMode = MOVIE_WAIT_FULL;
    }
    // One movie at a time: one that plays ends here.
    StopMovie();
    gMovie.wait = waitMode;
    if (!OpenMovie(path, 0)) {
        return MOVIE_OPEN_FAILED;
    }
    if (!PlayMovie()) {
        CloseMovie();
        return MOVIE_PLAY_FAILED;
    }
    gMovie.mode = waitMode + 1;
    return MOVIE_STARTED;
}

int UpdateMovie(Surface* surface, const SlotRect& rect) {
    if (gMovie.stream == nullptr || gMovie.frame == nullptr) {
        CloseMovie();
        return 1;
    }
    PlatSetMovieVolume(gMovie.stream, MovieVolume());
    const int running = PlatUpdateMovie(gMovie.stream, gMovie.frame->pixels, gMovie.frame->pitch);
    TellMovieDamage();
    if (!running) {
        CloseMovie();
        return 1;
    }
    // Until the movie's first picture has come, its frame surface holds
    // nothing of it: what lies in the destination stays.
    if (surface == nullptr || !PlatMovieHasPicture(gMovie.stream)) {
        return 0;
    }
    const Surface* frame = gMovie.frame;
    SlotRect whole{0, 0, frame->width, frame->height};
    if (rect.right == frame->width && rect.bottom == frame->height) {
        BltFastSurface(surface, rect.left, rect.top, frame, whole, 0);
    } else {
        DrawScaledFrame(surface, rect, GetUseFilt() ? 1 : 0);
    }
    return 0;
}

int32_t MovieHasPicture() {
    return PlatMovieHasPicture(gMovie.stream) ? 1 : 0;
}

void CloseMovie() {
    FreeMovieStream();
    gMovie.mode = MOVIE_MODE_OFF;
}

void EndMovie() {
    gMovie.mode = MOVIE_MODE_OFF;
    CloseMovie();
}

void StopMovie() {
    if (gMovie.mode != MOVIE_MODE_OFF) {
        FreeSlot(SLOT_MOVIE);
        EndMovie();
    }
}

int32_t IsMovieWaited() {
    return gMovie.mode != MOVIE_MODE_OFF && gMovie.wait != 0 ? 1 : 0;
}

void SkipMovie() {
    UpdateMovie(GetSlotSurface(gScene.shownScene), {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    FreeSlot(SLOT_MOVIE);
    CloseMovie();
    gMovie.wait = 0;
    gMovie.mode = MOVIE_MODE_OFF;
}

void PauseMovie() {
    PlatPauseMovie(gMovie.stream);
}

void ResumeMovie() {
    PlatResumeMovie(gMovie.stream);
}

void SuspendMovie() {
    if (gMovie.stream == nullptr) {
        return;
    }
    gMovie.savedTime = PlatGetMovieTime(gMovie.stream);
    FreeMovieStream();
}
