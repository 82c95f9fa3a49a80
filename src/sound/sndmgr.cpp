#include "sound/sndmgr.h"

SndMgr* gSndMgr = nullptr;

// Placeholders until the sound manager is built.
void CreateSndMgr(SndMgr* mgr, WndHandle /*window*/, int32_t /*playWhenInactive*/) {
    mgr->status = 0;
}

void DestroySndMgr(SndMgr* /*mgr*/) {}

int PollSeWaits() {
    return 0;
}

int IsSndPlaying(SndMgr* /*mgr*/, int32_t /*channel*/, int32_t /*kind*/) {
    return 0;
}

void StopSnd(SndMgr* /*mgr*/, int32_t /*channel*/, int32_t /*kind*/) {}

void StopAllVoices() {}
