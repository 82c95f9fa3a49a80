// Inside the platform layer only: how the sound area's files meet.
// plat_mixer.cpp holds the buffers and the mixer; plat_sound_sdl.cpp and
// plat_sound_headless.cpp the two outputs; plat_sound_wait.cpp the streams'
// periodic passes and the headless clock's steps.
#pragma once

#include <atomic>

#include "platform/plat_sound.h"
#include <cstdint>

// Closes a device left open (PlatShutdown).
void PlatShutdownSound();

// Mixes frames stereo frames of every playing buffer into out (all output
// modes; the callers are the outputs and PlatMixSound).
void PlatMixBuffers(int16_t* out, uint32_t frames);
// Output frames (at 44.1 kHz) the mixer has taken from the buffer while it
// played, since it was made: the clock of a movie's sound.
uint64_t PlatGetSoundPlayedFrames(PlatSoundBuffer* buffer);
// 1 while a device is open that the headless clock pulls.
int PlatIsSoundPulledByClock();

// The sdl output: SDL's audio device, or its dummy driver. 0 or a device
// status code (-1, -3, -4).
int PlatOpenSdlSound();
void PlatCloseSdlSound();

// The headless output: the WAV file of TESSIVON_AUDIO (when set).
int PlatOpenHeadlessSound();
void PlatCloseHeadlessSound();
// Mixes frames and appends them to the file.
void PlatPullHeadlessSound(uint32_t frames);

// The headless clock's sleep: advances elapsed by ms, mixing and running the
// streams' passes due on the way (plat_sound_wait.cpp).
void PlatHeadlessSleep(std::atomic<uint64_t>& elapsed, uint32_t ms);
