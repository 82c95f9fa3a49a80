// The writable state blocks of shell/: only shell/ (and the save layout, which reads
// a save into every block, and the tests) include this header; every other folder
// reads a block through its read-only view view::gX, declared beside its type.
// clang-format off
#if !defined(TESSIVON_OWNER_SHELL) && !defined(TESSIVON_SAVE_LAYOUT) && !defined(TESSIVON_TEST_ACCESS)
#error "shell/shell_blocks.h: the shell/ state blocks are written only by shell/ (other folders read view::gX)"
#endif
// clang-format on
#pragma once

#include "shell/shell.h"

// The writable block behind view::gShell (shell/shell.h).
extern ShellState gShell;
// The writable block behind view::gOptions (shell/shell.h).
extern CmdLineOptions gOptions;
