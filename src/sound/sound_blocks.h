// The writable state blocks of sound/: only sound/ (and the save layout, which reads
// a save into every block, and the tests) include this header; every other folder
// reads a block through its read-only view view::gX, declared beside its type.
// clang-format off
#if !defined(TESSIVON_OWNER_SOUND) && !defined(TESSIVON_SAVE_LAYOUT) && !defined(TESSIVON_TEST_ACCESS)
#error "sound/sound_blocks.h: the sound/ state blocks are written only by sound/ (other folders read view::gX)"
#endif
// clang-format on
#pragma once

#include "sound/sndmgr.h"

// The writable block behind view::gSndMgr (sound/sndmgr.h).
extern SndMgr* gSndMgr;
