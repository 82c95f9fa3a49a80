// A movie file on any bytes: opened as the movie instruction opens it, then
// played on the headless clock with its sound pulled through a manual mixer,
// frame by frame as the frame update pulls it, until it ends or for at most
// a few seconds of its clock; then closed.
#include <vector>

#include "harness.h"
#include "platform/plat_clock.h"
#include "platform/plat_movie.h"
#include "platform/plat_sound.h"

namespace {

// Frames of the engine's loop played at most: 3 seconds of the movie, longer
// than any seed clip.
constexpr int kMaxFrames = 200;
constexpr uint32_t kFrameMs = 15;
constexpr PlatPixelFormat kFormat{32, 0xFF0000, 0xFF00, 0xFF};

PlatSoundDevice* gDevice = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::OpenHeadless();
    if (PlatOpenSoundDevice(PLAT_SOUND_MANUAL, &gDevice) != 0) {
        fuzz::Die("cannot open the manual sound device");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteWorkFile("clip.mpg", data, size);
    std::string path = fuzz::WorkPath("clip.mpg");
    PlatMovie* movie = PlatOpenMovie(path.c_str(), 0, kFormat);
    if (movie == nullptr) {
        return 0;
    }
    int32_t w = 0, h = 0;
    PlatGetMovieSize(movie, &w, &h);
    if (w < 1 || h < 1 || w > PLAT_MOVIE_MAX_SIDE || h > PLAT_MOVIE_MAX_SIDE) {
        fuzz::Die("an open movie has frames of a refused size");
    }
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    std::vector<int16_t> mix(size_t(PLAT_SOUND_RATE) * kFrameMs / 1000 * 2);
    if (PlatStartMovie(movie, gDevice, 0)) {
        for (int f = 0; f < kMaxFrames; f++) {
            const int running = PlatUpdateMovie(movie, pixels.data(), w * 4);
            PlatMovieFault fault;
            if (PlatTakeMovieDamage(movie, &fault) && fault.error == 0 && fault.reason == nullptr) {
                fuzz::Die("damage was given without its reason");
            }
            if (!running) {
                break;
            }
            PlatMixSound(mix.data(), uint32_t(mix.size() / 2));
            PlatSleep(kFrameMs);
        }
    }
    PlatCloseMovie(movie);
    return 0;
}
