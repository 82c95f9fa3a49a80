// The writable state blocks of input/: only input/ (and the save layout, which reads
// a save into every block, and the tests) include this header; every other folder
// reads a block through its read-only view view::gX, declared beside its type.
// clang-format off
#if !defined(TESSIVON_OWNER_INPUT) && !defined(TESSIVON_SAVE_LAYOUT) && !defined(TESSIVON_TEST_ACCESS)
#error "input/input_blocks.h: the input/ state blocks are written only by input/ (other folders read view::gX)"
#endif
// clang-format on
#pragma once

#include "input/cursor.h"
#include "input/input.h"

// The writable block behind view::gCursor (input/cursor.h).
extern GameCursor gCursor;
// The writable block behind view::gCursorMask (input/cursor.h).
extern CursorMask gCursorMask;
// The writable block behind view::gKeyInput (input/input.h).
extern InputSnapshot gKeyInput;
// The writable block behind view::gPadInput (input/input.h).
extern InputSnapshot gPadInput;
// The writable block behind view::gMouseInput (input/input.h).
extern MouseSnapshot gMouseInput;
// The writable block behind view::gKeyMap (input/input.h).
extern KeyMap gKeyMap;
// The writable block behind view::gInputDevices (input/input.h).
extern InputDevices gInputDevices;
// The writable block behind view::gInputAccum (input/input.h).
extern InputAccum gInputAccum;
// The writable block behind view::gInputMode (input/input.h).
extern InputMode gInputMode;
