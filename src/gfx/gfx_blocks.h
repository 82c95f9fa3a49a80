// The writable state blocks of gfx/: only gfx/ (and the save layout, which reads
// a save into every block, and the tests) include this header; every other folder
// reads a block through its read-only view view::gX, declared beside its type.
// clang-format off
#if !defined(TESSIVON_OWNER_GFX) && !defined(TESSIVON_SAVE_LAYOUT) && !defined(TESSIVON_TEST_ACCESS)
#error "gfx/gfx_blocks.h: the gfx/ state blocks are written only by gfx/ (other folders read view::gX)"
#endif
// clang-format on
#pragma once

#include "gfx/display.h"
#include "gfx/pixfmt.h"
#include "gfx/scale.h"
#include "gfx/slots.h"

// The writable block behind view::gDisplay (gfx/display.h).
extern DisplayState gDisplay;
// The writable block behind view::gMmxMasks (gfx/pixfmt.h).
extern MmxChannelMasks gMmxMasks;
// The writable block behind view::gScale (gfx/scale.h).
extern ScaleKernels gScale;
// The writable block behind view::gSlotInfo (gfx/slots.h).
extern SlotInfo gSlotInfo[SLOT_COUNT];
// The writable block behind view::gSlotSource (gfx/slots.h).
extern SlotSource gSlotSource[SLOT_COUNT];
// The writable block behind view::gBackSerial (gfx/slots.h).
extern BackBufferSerial gBackSerial;
// The writable block behind view::gSlotWrites (gfx/slots.h).
extern SlotWrites gSlotWrites;
