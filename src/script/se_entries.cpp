/*
 * Keeps the sound-effect entries for the wait gate: PollSeWaits asks the sound manager which
 * waited channels still play and clears the finished entries, IsSeWaited reads only the flags, and
 * StopWaitedSe stops the waited effects.
 */
#include "script/se_entries.h"
#include "script/script_blocks.h"

#include "sound/sndmgr.h"

SeEntry gSeEntries[SE_ENTRY_COUNT];
const SeEntry (&view::gSeEntries)[SE_ENTRY_COUNT] = ::gSeEntries;

int PollSeWaits() {
    if (!HasSndDevice(view::gSndMgr)) {
        return 0;
    }
    int waiting = 0;
    for (int32_t i = 0; i < SE_ENTRY_COUNT; i++) {
        SeEntry& e = gSeEntries[i];
        if (!e.wait) {
            continue;
        }
        if (IsSndPlaying(view::gSndMgr, i, SND_SE)) {
            waiting = 1;
        } else {
            e.loop = 0;
            e.wait = 0;
        }
    }
    return waiting;
}

int32_t IsSeWaited() {
    for (int32_t i = 0; i < SE_ENTRY_COUNT; i++) {
        if (gSeEntries[i].wait) {
            return 1;
        }
    }
    return 0;
}

void StopWaitedSe() {
    // Polling first clears the entries whose effect has ended, so only effects still playing are
    // stopped; without a sound device nothing is stopped.
    if (!PollSeWaits()) {
        return;
    }
    for (int32_t i = 0; i < SE_ENTRY_COUNT; i++) {
        if (gSeEntries[i].wait) {
            StopSnd(view::gSndMgr, i, SND_SE);
            gSeEntries[i].wait = 0;
        }
    }
}
