// The sound manager: the one object through which the engine plays sound.
//
// Music plays on two alternating slots (20 and 21) so that one track can fade
// out while the next fades in; sound-effect channel c (0..9) is slot c and
// voice channel c (0..9) is slot 10 + c. Callers give volumes 0..1000 and
// apply the mute settings themselves. Archives: bgm.arc and se.arc under
// InstallDir when InstallType is not 0 (else InstallSrc); voice.arc under
// InstallDir when InstallType is 2 or more (else InstallSrc). Main thread only.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"

struct SndDevice;

// Values of the isVoice argument.
enum SndKind : int32_t {
    SND_SE = 0,
    SND_VOICE = 1,
};

constexpr int32_t SND_CHANNEL_COUNT = 10;
constexpr int32_t SND_VOICE_SLOT_BASE = 10;
constexpr int32_t SND_BGM_SLOT = 20; // and 21
constexpr int32_t SND_SCRIPT_SE_CHANNELS = 5;
constexpr int32_t SND_VOICE_CHANNELS_USED = 4;

struct SndMgr {
    int32_t status;    // the device's set-up status: 0 ready
    int32_t bgmToggle; // the current music plays in slot 20 + bgmToggle
    SndDevice* device; // none when it could not be made
};
// Read-only view of gSndMgr (sound/sound_blocks.h); written only by sound/.
namespace view {
extern SndMgr* const& gSndMgr;
} // namespace view

void CreateSndMgr(SndMgr* mgr, WndHandle window, int32_t keepPlayingInactive);
void DestroySndMgr(SndMgr* mgr);

// The sound of the game as a whole: set-up, the return to the title and the
// release.
// Makes gSndMgr and its sound device (CreateSndMgr). 1 when the device is
// ready; 0 when the manager cannot be allocated (gSndMgr stays NULL) or its
// device failed (gSndMgr stays, with its status, for ReleaseSound).
int InitSound(WndHandle window, int32_t keepPlayingInactive);
// The return to the title: the voices and sound effects stop and the music
// fades out over bgmFadeMs.
void ResetSound(uint32_t bgmFadeMs);
// Destroys gSndMgr, when it exists, and sets it NULL.
void ReleaseSound();
// Plays bgm.arc entry name looping forever in the other music slot, with a
// cross-fade over fadeMs when crossFade is set and fadeMs > 0. 1 when started.
int PlayBgm(SndMgr* mgr, const char* name, int32_t volume, int32_t crossFade, uint32_t fadeMs);
void StopBgm(SndMgr* mgr);
void FadeOutBgm(SndMgr* mgr, uint32_t fadeMs);
void SetBgmVolume(SndMgr* mgr, int32_t volume);
// Plays an se.arc or voice.arc entry on a channel 0..9. 1 when started.
int PlaySnd(SndMgr* mgr, int32_t channel, const char* name, int32_t isVoice, int32_t volume,
            int32_t loop, int32_t fadeIn, uint32_t fadeMs);
void StopSnd(SndMgr* mgr, int32_t channel, int32_t isVoice);
void SetSndVolume(SndMgr* mgr, int32_t channel, int32_t isVoice, int32_t volume);
int IsSndPlaying(SndMgr* mgr, int32_t channel, int32_t isVoice);
// 1 when the manager exists and has its sound device.
int HasSndDevice(SndMgr* mgr);

// Over gSndMgr:
void StopAllSe();
void StopAllVoices();
int IsAnyVoicePlaying();
