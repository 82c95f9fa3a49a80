/*
 * Keeps a fixed table of SND_SLOT_COUNT sound slots on top of one platform sound output opened by
 * InitSndDevice. Each slot owns at most one heap SndStream, made by OpenSndSlot and torn down only
 * through FreeSlot, which ReleaseSndDevice runs on every slot before closing the output. Calls on
 * a slot index outside the table do nothing and report 0.
 */
#include "sound/snd_device.h"

#include <new>

#include "sound/snd_stream.h"

namespace {

bool IsSlot(int32_t slot) {
    return slot >= 0 && slot < SND_SLOT_COUNT;
}

// An empty slot is a no-op, so freeing twice is harmless; the stream is destroyed before deletion
// and the slot is nulled so later calls see it empty.
void FreeSlot(SndDevice* device, int32_t slot) {
    SndStream* s = device->slots[slot];
    if (s == nullptr) {
        return;
    }
    DestroySndStream(s);
    delete s;
    device->slots[slot] = nullptr;
}

} // namespace

void InitSndDevice(SndDevice* device, WndHandle /*window*/, int32_t globalFocus) {
    *device = SndDevice{};
    device->globalFocus = globalFocus;
    // There is no cooperative level or primary buffer here: the platform's
    // output is opened at 44.1 kHz, 16-bit stereo, or reports what failed.
    device->status = PlatOpenSoundDevice(PLAT_SOUND_OUTPUT, &device->dsound);
    // On failure dsound is left null, and later opens pass that null output to CreateSndStream.
    if (device->status != SND_DEVICE_READY) {
        device->dsound = nullptr;
    }
}

void ReleaseSndDevice(SndDevice* device) {
    for (int32_t slot = 0; slot < SND_SLOT_COUNT; slot++) {
        FreeSlot(device, slot);
    }
    PlatCloseSoundDevice(device->dsound);
    device->dsound = nullptr;
}

int OpenSndSlot(SndDevice* device, int32_t slot, const char* archive, const char* name,
                int32_t volume, int32_t loops, int32_t fadeIn, uint32_t fadeMs, const char* dir,
                int32_t loose, int32_t use3D) {
    if (!IsSlot(slot)) {
        return 0;
    }
    // Opening an occupied slot replaces its stream: the old one is stopped and freed first.
    FreeSlot(device, slot);
    SndStream* s = new (std::nothrow) SndStream();
    if (s == nullptr) {
        return 0;
    }
    CreateSndStream(s, device->dsound, device->globalFocus, archive, name, volume, loops, fadeIn,
                    fadeMs, dir, loose, use3D);
    // Stored before the openFailed check so that FreeSlot can clean up the failed stream by the
    // same path.
    device->slots[slot] = s;
    // Only what creation found counts: a header error the thread finds later
    // leaves an idle stream that reports it is not playing.
    if (s->openFailed) {
        FreeSlot(device, slot);
        return 0;
    }
    return 1;
}

void StopSndSlot(SndDevice* device, int32_t slot) {
    if (IsSlot(slot)) {
        FreeSlot(device, slot);
    }
}

int FadeOutSndSlot(SndDevice* device, int32_t slot, uint32_t ms) {
    if (!IsSlot(slot) || device->slots[slot] == nullptr) {
        return 0;
    }
    StartSndFadeOut(device->slots[slot], ms);
    return 1;
}

void SetSndSlotVolume(SndDevice* device, int32_t slot, int32_t volume) {
    if (IsSlot(slot) && device->slots[slot] != nullptr) {
        RequestSndVolume(device->slots[slot], volume);
    }
}

int IsSndSlotPlaying(SndDevice* device, int32_t slot) {
    if (!IsSlot(slot) || device->slots[slot] == nullptr) {
        return 0;
    }
    SndStream* s = device->slots[slot];
    switch (s->state.load()) {
    case SND_STARTING:
    case SND_PLAYING:
        return 1;
    case SND_DRAINING:
        // A draining stream still counts as playing until its finished flag is set.
        return s->finished.load() ? 0 : 1;
    default:
        return 0;
    }
}
