// The sound device: the platform's sound output and 128 numbered stream slots.
// Every sound that plays is a stream in one slot; starting a sound in a slot
// first ends whatever played there. Main thread only.
#pragma once

#include <cstdint>

#include "platform/plat_sound.h"
#include "base/wnd_handle.h"

struct SndStream;

constexpr int32_t SND_SLOT_COUNT = 128;

// Set-up status of the device.
enum SndDeviceStatus : int32_t {
    SND_DEVICE_READY = 0,
    SND_DEVICE_NO_DRIVER = -1, // no audio driver at all
    SND_DEVICE_NO_COOPERATION = -2,
    SND_DEVICE_NO_OUTPUT = -3,  // the output could not be opened
    SND_DEVICE_BAD_FORMAT = -4, // the output refused 44.1 kHz, 16-bit stereo
};

struct SndDevice {
    int32_t status;
    int32_t globalFocus; // streams keep playing while the window is inactive
    PlatSoundDevice* dsound;
    SndStream* slots[SND_SLOT_COUNT];
};

void InitSndDevice(SndDevice* device, WndHandle window, int32_t globalFocus);
void ReleaseSndDevice(SndDevice* device);
int OpenSndSlot(SndDevice* device, int32_t slot, const char* archive, const char* name,
                int32_t volume, int32_t loops, int32_t fadeIn, uint32_t fadeMs, const char* dir,
                int32_t loose, int32_t use3D);
void StopSndSlot(SndDevice* device, int32_t slot);
int FadeOutSndSlot(SndDevice* device, int32_t slot, uint32_t ms);
void SetSndSlotVolume(SndDevice* device, int32_t slot, int32_t volume);
int IsSndSlotPlaying(SndDevice* device, int32_t slot);
