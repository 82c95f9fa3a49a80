// The sdl backend's sound output: one SDL audio device whose callback pulls
// the mixer. Without a usable device SDL's dummy driver takes its place, so
// the game runs silently; only when no driver at all opens is it a failure.
// The device opens on a thread of its own, as finding a driver can take a
// tenth of a second or more (each one that fails first), and the first frame
// does not wait for it: the mixer's buffers keep their places until the
// device starts pulling.
//
// While the device opens, the error lines of the ALSA library (which SDL's
// ALSA driver loads) are held back: on a machine without a sound card it
// prints several lines of its own before SDL gives up on it, and the one
// notice below says all of it. They are printed after all when a device did
// open.
#include "platform/plat_sound.h"
#include "platform/plat_sound_impl.h"
#include "platform/plat_stderr.h"

#include <SDL.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr Uint16 kCallbackFrames = 1024;

struct SdlSound {
    int subsystem;  // the audio subsystem is up (through SDL_Init or SDL_AudioInit)
    int driverOnly; // brought up with SDL_AudioInit (the dummy driver)
    SDL_AudioDeviceID device;
    SDL_Thread* opener; // OpenDevice, running or done until waited for
};
SdlSound gSdlSound;

// The ALSA library's error handler and the call that sets it (a null handler
// puts its own printing back).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);
constexpr const char* kAlsaLibrary = "libasound.so.2";
constexpr const char* kAlsaSetErrorHandler = "snd_lib_error_set_handler";
constexpr size_t kAlsaLineSize = 512;

// The lines held back, in the library's own form, while AlsaQuiet is in
// place. Mostly the opening thread writes them, but a device that opened has
// its own thread in the library already, so they are guarded.
std::mutex gAlsaLinesLock;
std::string gAlsaLines;

void HoldAlsaLine(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[kAlsaLineSize];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    char head[kAlsaLineSize];
    snprintf(head, sizeof head, "ALSA lib %s:%i:(%s) ", file ? file : "?", line,
             function ? function : "?");
    std::string held = std::string(head) + text;
    if (err != 0) {
        held += ": ";
        held += strerror(err < 0 ? -err : err);
    }
    std::lock_guard<std::mutex> hold(gAlsaLinesLock);
    gAlsaLines += held + '\n';
}

// Holds the ALSA library's error lines back while it lives (nothing happens
// when the library is not there); they are printed at its end unless
// Discard was called.
class AlsaQuiet {
  public:
    AlsaQuiet() {
        {
            std::lock_guard<std::mutex> hold(gAlsaLinesLock);
            gAlsaLines.clear();
        }
        library_ = dlopen(kAlsaLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library_ != nullptr) {
            set_ = reinterpret_cast<AlsaSetErrorHandler>(dlsym(library_, kAlsaSetErrorHandler));
        }
        if (set_ != nullptr) {
            set_(HoldAlsaLine);
        }
    }
    ~AlsaQuiet() {
        if (set_ != nullptr) {
            set_(nullptr);
        }
        if (library_ != nullptr) {
            dlclose(library_);
        }
        std::lock_guard<std::mutex> hold(gAlsaLinesLock);
        if (!discarded_) {
            PlatWriteErr(gAlsaLines);
        }
        gAlsaLines.clear();
    }
    AlsaQuiet(const AlsaQuiet&) = delete;
    AlsaQuiet& operator=(const AlsaQuiet&) = delete;
    // The lines held so far and to come are dropped: the notice that the
    // dummy driver takes over says what they would.
    void Discard() { discarded_ = true; }

  private:
    void* library_ = nullptr;
    AlsaSetErrorHandler set_ = nullptr;
    bool discarded_ = false;
};

void SDLCALL PullMixer(void*, Uint8* stream, int len) {
    PlatMixBuffers(reinterpret_cast<int16_t*>(stream), uint32_t(len) / 4);
}

SDL_AudioDeviceID OpenOutput() {
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = PLAT_SOUND_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kCallbackFrames;
    want.callback = PullMixer;
    // No changes allowed: SDL converts to whatever the hardware takes.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

void CloseDriver() {
    if (gSdlSound.driverOnly) {
        SDL_AudioQuit();
    } else if (gSdlSound.subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    gSdlSound.subsystem = 0;
    gSdlSound.driverOnly = 0;
}

// Opens the output (a driver that works, else the dummy one) and starts it.
// 0, or -1 (no driver, the dummy one included) or -3 (no device opens).
int OpenDevice() {
    {
        AlsaQuiet quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            gSdlSound.subsystem = 1;
            gSdlSound.device = OpenOutput();
            if (gSdlSound.device == 0) {
                quiet.Discard();
                PlatPrintErr("tessivon: no sound device (%s); using SDL's dummy audio driver\n",
                             SDL_GetError());
                CloseDriver();
            }
        } else {
            quiet.Discard();
            PlatPrintErr("tessivon: no audio driver (%s); using SDL's dummy audio driver\n",
                         SDL_GetError());
        }
    }
    if (gSdlSound.device == 0) {
        if (SDL_AudioInit("dummy") != 0) {
            PlatPrintErr("tessivon: SDL's dummy audio driver: %s\n", SDL_GetError());
            return -1;
        }
        gSdlSound.subsystem = 1;
        gSdlSound.driverOnly = 1;
        gSdlSound.device = OpenOutput();
        if (gSdlSound.device == 0) {
            PlatPrintErr("tessivon: no sound output: %s\n", SDL_GetError());
            CloseDriver();
            return -3;
        }
    }
    SDL_PauseAudioDevice(gSdlSound.device, 0);
    return 0;
}

// The opening thread: an SDL thread, so that what SDL keeps per thread (its
// error text) goes with it.
int SDLCALL RunOpener(void*) {
    int status = OpenDevice();
    if (status != 0) {
        PlatPrintErr("tessivon: the game runs without sound (%d)\n", status);
    }
    return status;
}

void FinishOpening() {
    if (gSdlSound.opener != nullptr) {
        SDL_WaitThread(gSdlSound.opener, nullptr);
    }
    gSdlSound.opener = nullptr;
}

} // namespace

int PlatOpenSdlSound() {
    FinishOpening();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    gSdlSound.opener = SDL_CreateThread(RunOpener, "tessivon sound", nullptr);
    if (gSdlSound.opener == nullptr) {
        return OpenDevice(); // no thread to spare: open it here
    }
    return 0;
}

void PlatCloseSdlSound() {
    FinishOpening();
    if (gSdlSound.device != 0) {
        SDL_CloseAudioDevice(gSdlSound.device);
        gSdlSound.device = 0;
    }
    CloseDriver();
}
