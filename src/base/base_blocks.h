// The writable state blocks of base/: only base/ (and the save layout, which reads
// a save into every block, and the tests) include this header; every other folder
// reads a block through its read-only view view::gX, declared beside its type.
// clang-format off
#if !defined(TESSIVON_OWNER_BASE) && !defined(TESSIVON_SAVE_LAYOUT) && !defined(TESSIVON_TEST_ACCESS)
#error "base/base_blocks.h: the base/ state blocks are written only by base/ (other folders read view::gX)"
#endif
// clang-format on
#pragma once

#include "base/cfg.h"
#include "base/errtext.h"
#include "base/filefault.h"
#include "base/vars.h"

// The writable block behind view::gSettings (base/cfg.h).
extern Settings gSettings;
// The writable block behind view::gErrorTexts (base/errtext.h).
extern ErrorTexts gErrorTexts;
// The writable block behind view::gFileFault (base/filefault.h).
extern FileFault gFileFault;
// The writable block behind view::gQuit (base/errtext.h).
extern QuitState gQuit;
// The writable block behind view::gScriptVars (base/vars.h).
extern ScriptVars gScriptVars;
// The writable block behind view::gReadFlags (base/vars.h).
extern ReadFlags gReadFlags;
