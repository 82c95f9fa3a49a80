// The writable state blocks of script/: only script/ (and the save layout, which reads
// a save into every block, and the tests) include this header; every other folder
// reads a block through its read-only view view::gX, declared beside its type.
// clang-format off
#if !defined(TESSIVON_OWNER_SCRIPT) && !defined(TESSIVON_SAVE_LAYOUT) && !defined(TESSIVON_TEST_ACCESS)
#error "script/script_blocks.h: the script/ state blocks are written only by script/ (other folders read view::gX)"
#endif
// clang-format on
#pragma once

#include "script/hooks.h"
#include "script/opcodes.h"
#include "script/ops_sound.h"
#include "script/script.h"
#include "script/script_timer.h"
#include "script/se_entries.h"

// The writable block behind view::gScriptHooks (script/hooks.h).
extern ScriptHooks gScriptHooks;
// The writable block behind view::gOpHandlers (script/opcodes.h).
extern OpHandler gOpHandlers[256];
// The writable block behind view::gBgm (script/ops_sound.h).
extern BgmState gBgm;
// The writable block behind view::gScript (script/script.h).
extern ScriptState gScript;
// The writable block behind view::gCallStack (script/script.h).
extern ScriptCallStack gCallStack;
// The writable block behind view::gScriptTimer (script/script_timer.h).
extern ScriptTimer gScriptTimer;
// The writable block behind view::gScriptWait (script/script_timer.h).
extern ScriptWait gScriptWait;
// The writable block behind view::gSeEntries (script/se_entries.h).
extern SeEntry gSeEntries[SE_ENTRY_COUNT];
