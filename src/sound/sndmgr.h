// The sound manager: music, sound effects and voices.
//
// Not built yet. The manager exists with a zero status so start-up succeeds;
// nothing plays, no effect is waited for and no voice is playing. The sound
// task replaces these placeholders.
#pragma once

#include <cstdint>

#include "shell/wnd_handle.h"

enum SndKind : int32_t {
    SND_BGM = 0,
    SND_SE = 1,
    SND_VOICE = 2,
};

struct SndMgr {
    int32_t status; // 0 when the manager was set up
};
extern SndMgr* gSndMgr;

void CreateSndMgr(SndMgr* mgr, WndHandle window, int32_t playWhenInactive);
void DestroySndMgr(SndMgr* mgr);
// 1 while a sound effect started with wait-for-end still plays; retires the
// finished ones.
int PollSeWaits();
int IsSndPlaying(SndMgr* mgr, int32_t channel, int32_t kind);
void StopSnd(SndMgr* mgr, int32_t channel, int32_t kind);
void StopAllVoices();
