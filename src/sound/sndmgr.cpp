/*
 * Wraps the slot device into music, effect and voice calls for the game. One SndMgr owns one
 * SndDevice; music alternates between two slots so a cross-fade can fade the old track out while
 * the new one fades in, and effect and voice channels map to fixed slots. Each call first checks
 * that a device exists and does nothing without one. InitSound makes the global gSndMgr,
 * ReleaseSound frees it, and the free functions at the end act on it.
 */
#include "sound/sndmgr.h"

#include <new>

#include "base/consts.h"
#include "base/cfg.h"
#include "sound/snd_device.h"
#include "sound/sound_blocks.h"

SndMgr* gSndMgr = nullptr;
// A reference to the pointer itself, so readers through view see every later assignment to
// gSndMgr, including the reset to nullptr.
SndMgr* const& view::gSndMgr = ::gSndMgr;

namespace {

constexpr int32_t kLoopForever = -1;

// Music and effects come from InstallDir unless InstallType is 0; voices
// only from InstallType 2 on.
const char* GetSndBaseDir(int voice) {
    int32_t type = GetInstallType();
    // For example, with InstallType 1 music and effects come from InstallDir while voices still
    // come from InstallSrc.
    bool installed = voice ? type >= 2 : type != 0;
    return installed ? GetInstallDir() : GetInstallSrc();
}

bool HasDevice(SndMgr* mgr) {
    return mgr != nullptr && mgr->device != nullptr;
}

bool IsChannel(int32_t channel) {
    return channel >= 0 && channel < SND_CHANNEL_COUNT;
}

int32_t ChannelSlot(int32_t channel, int32_t isVoice) {
    return isVoice ? SND_VOICE_SLOT_BASE + channel : channel;
}

int32_t CurrentBgmSlot(SndMgr* mgr) {
    // bgmToggle is only ever 0 or 1, so this is SND_BGM_SLOT or the slot after it.
    return SND_BGM_SLOT + mgr->bgmToggle;
}

} // namespace

void CreateSndMgr(SndMgr* mgr, WndHandle window, int32_t keepPlayingInactive) {
    mgr->bgmToggle = 0;
    mgr->device = new (std::nothrow) SndDevice();
    // The device pointer stays null here, so every later call returns early through HasDevice.
    if (mgr->device == nullptr) {
        mgr->status = SND_DEVICE_NO_DRIVER;
        return;
    }
    InitSndDevice(mgr->device, window, keepPlayingInactive);
    mgr->status = mgr->device->status;
}

void DestroySndMgr(SndMgr* mgr) {
    if (!HasDevice(mgr)) {
        return;
    }
    ReleaseSndDevice(mgr->device);
    delete mgr->device;
    mgr->device = nullptr;
}

// Returns what OpenSndSlot returns; the track always loops forever.
int PlayBgm(SndMgr* mgr, const char* name, int32_t volume, int32_t crossFade, uint32_t fadeMs) {
    if (!HasDevice(mgr)) {
        return 0;
    }
    const char* dir = GetSndBaseDir(0);
    int32_t fadeIn = 0;
    // With toggle 0, slot SND_BGM_SLOT fades out over fadeMs while the new track opens in
    // SND_BGM_SLOT + 1 and fades in over the same fadeMs.
    if (crossFade && fadeMs > 0) {
        FadeOutSndSlot(mgr->device, CurrentBgmSlot(mgr), fadeMs);
        fadeIn = 1;
    } else {
        StopSndSlot(mgr->device, CurrentBgmSlot(mgr));
        // Zeroed so the new track opens without a fade-in.
        fadeMs = 0;
    }
    // Flipped only after the old slot was faded or stopped, so the new track takes the other slot.
    mgr->bgmToggle ^= 1;
    return OpenSndSlot(mgr->device, CurrentBgmSlot(mgr), BGM_ARCHIVE, name, volume, kLoopForever,
                       fadeIn, fadeMs, dir, 0, 0);
}

void StopBgm(SndMgr* mgr) {
    if (HasDevice(mgr)) {
        StopSndSlot(mgr->device, CurrentBgmSlot(mgr));
    }
}

void FadeOutBgm(SndMgr* mgr, uint32_t fadeMs) {
    if (HasDevice(mgr)) {
        FadeOutSndSlot(mgr->device, CurrentBgmSlot(mgr), fadeMs);
    }
}

void SetBgmVolume(SndMgr* mgr, int32_t volume) {
    if (!HasDevice(mgr)) {
        return;
    }
    // Both slots are set, so a track that is still fading out changes too.
    SetSndSlotVolume(mgr->device, SND_BGM_SLOT, volume);
    SetSndSlotVolume(mgr->device, SND_BGM_SLOT + 1, volume);
}

int PlaySnd(SndMgr* mgr, int32_t channel, const char* name, int32_t isVoice, int32_t volume,
            int32_t loop, int32_t fadeIn, uint32_t fadeMs) {
    if (!HasDevice(mgr) || !IsChannel(channel)) {
        return 0;
    }
    int32_t slot = ChannelSlot(channel, isVoice);
    // Stopped first so the channel's previous sound ends before the new one opens.
    StopSndSlot(mgr->device, slot);
    return OpenSndSlot(mgr->device, slot, isVoice ? VOICE_ARCHIVE : SE_ARCHIVE, name, volume,
                       loop ? kLoopForever : 0, fadeIn, fadeMs, GetSndBaseDir(isVoice), 0, 0);
}

void StopSnd(SndMgr* mgr, int32_t channel, int32_t isVoice) {
    if (HasDevice(mgr) && IsChannel(channel)) {
        StopSndSlot(mgr->device, ChannelSlot(channel, isVoice));
    }
}

void SetSndVolume(SndMgr* mgr, int32_t channel, int32_t isVoice, int32_t volume) {
    if (HasDevice(mgr) && IsChannel(channel)) {
        SetSndSlotVolume(mgr->device, ChannelSlot(channel, isVoice), volume);
    }
}

int HasSndDevice(SndMgr* mgr) {
    return HasDevice(mgr) ? 1 : 0;
}

int IsSndPlaying(SndMgr* mgr, int32_t channel, int32_t isVoice) {
    if (!HasDevice(mgr) || !IsChannel(channel)) {
        return 0;
    }
    return IsSndSlotPlaying(mgr->device, ChannelSlot(channel, isVoice));
}

int InitSound(WndHandle window, int32_t keepPlayingInactive) {
    gSndMgr = new (std::nothrow) SndMgr();
    if (gSndMgr == nullptr) {
        return 0;
    }
    CreateSndMgr(gSndMgr, window, keepPlayingInactive);
    // gSndMgr stays allocated even when the device failed; ReleaseSound frees it.
    return gSndMgr->status == 0 ? 1 : 0;
}

void ResetSound(uint32_t bgmFadeMs) {
    // Voices and effects stop at once; only the music fades.
    StopAllVoices();
    StopAllSe();
    if (gSndMgr != nullptr) {
        FadeOutBgm(gSndMgr, bgmFadeMs);
    }
}

void ReleaseSound() {
    if (gSndMgr != nullptr) {
        DestroySndMgr(gSndMgr);
        delete gSndMgr;
        gSndMgr = nullptr;
    }
}

void StopAllSe() {
    // Only the first SND_SCRIPT_SE_CHANNELS effect channels are stopped; StopSnd ignores a null
    // gSndMgr.
    for (int32_t channel = 0; channel < SND_SCRIPT_SE_CHANNELS; channel++) {
        StopSnd(gSndMgr, channel, SND_SE);
    }
}

void StopAllVoices() {
    for (int32_t channel = 0; channel < SND_VOICE_CHANNELS_USED; channel++) {
        StopSnd(gSndMgr, channel, SND_VOICE);
    }
}

int IsAnyVoicePlaying() {
    for (int32_t channel = 0; channel < SND_VOICE_CHANNELS_USED; channel++) {
        if (IsSndPlaying(gSndMgr, channel, SND_VOICE)) {
            return 1;
        }
    }
    return 0;
}
