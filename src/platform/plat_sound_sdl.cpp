// The sdl backend's sound output: one SDL audio device whose callback pulls
// the mixer. Without a usable device SDL's dummy driver takes its place, so
// the game runs silently; only when no driver at all opens is it a failure.
// The device opens on a thread of its own, as finding a driver can take a
// tenth of a second or more (each one that fails first), and the first frame
// does not wait for it: the mixer's buffers keep their places until the
// device starts pulling.
#include "platform/plat_sound.h"
#include "platform/plat_sound_impl.h"

#include <SDL.h>

#include <cstdio>

namespace {

constexpr Uint16 kCallbackFrames = 1024;

struct SdlSound {
    int subsystem;  // the audio subsystem is up (through SDL_Init or SDL_AudioInit)
    int driverOnly; // brought up with SDL_AudioInit (the dummy driver)
    SDL_AudioDeviceID device;
    SDL_Thread* opener; // OpenDevice, running or done until waited for
};
SdlSound gSdlSound;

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
    if (gSdlSound.driverOnly)
        SDL_AudioQuit();
    else if (gSdlSound.subsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gSdlSound.subsystem = 0;
    gSdlSound.driverOnly = 0;
}

// Opens the output (a driver that works, else the dummy one) and starts it.
// 0, or -1 (no driver, the dummy one included) or -3 (no device opens).
int OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        gSdlSound.subsystem = 1;
        gSdlSound.device = OpenOutput();
        if (gSdlSound.device == 0) {
            fprintf(stderr, "tessivon: no sound device (%s); using SDL's dummy audio driver\n",
                    SDL_GetError());
            CloseDriver();
        }
    } else {
        fprintf(stderr, "tessivon: no audio driver (%s); using SDL's dummy audio driver\n",
                SDL_GetError());
    }
    if (gSdlSound.device == 0) {
        if (SDL_AudioInit("dummy") != 0) {
            fprintf(stderr, "tessivon: SDL's dummy audio driver: %s\n", SDL_GetError());
            return -1;
        }
        gSdlSound.subsystem = 1;
        gSdlSound.driverOnly = 1;
        gSdlSound.device = OpenOutput();
        if (gSdlSound.device == 0) {
            fprintf(stderr, "tessivon: no sound output: %s\n", SDL_GetError());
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
    if (status != 0)
        fprintf(stderr, "tessivon: the game runs without sound (%d)\n", status);
    return status;
}

void FinishOpening() {
    if (gSdlSound.opener != nullptr)
        SDL_WaitThread(gSdlSound.opener, nullptr);
    gSdlSound.opener = nullptr;
}

} // namespace

int PlatOpenSdlSound() {
    FinishOpening();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    gSdlSound.opener = SDL_CreateThread(RunOpener, "tessivon sound", nullptr);
    if (gSdlSound.opener == nullptr)
        return OpenDevice(); // no thread to spare: open it here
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
