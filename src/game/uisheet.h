// Precomposition of the full-screen pages' sheets (save and load, settings,
// backlog): every masked blend of a page happens once, when it opens, so that
// the page is afterwards drawn with plain copies.
#pragma once

#include <cstdint>

#include "gfx/qip.h"

// The most images a page's sheet holds: slots SLOT_SCREEN..SLOT_SCREEN_LAST.
constexpr int32_t UI_SHEET_MAX = 101;

// Composes the sheet whose images 1..count are loaded in slots baseSlot ..
// baseSlot + count - 1 with their directory entries in parts, through the
// masks of maskFile in CHIP.ARC (mask k + 1 for image k + 1, of that image's
// size). SLOT_FRAME must hold the game screen: the background (image 1, 800 x
// 600) becomes itself laid over the game screen through mask 1, and every
// further image k its own look over that new background at its position
// through mask k + 1. Images beyond the mask file's count stay as loaded.
// count is limited to UI_SHEET_MAX. Afterwards SLOT_FRAME holds a leftover
// picture that the caller redraws. 1 done; 0 when the mask file has no image,
// a mask is missing, damaged or of another size than its image, or the
// background is not 800 x 600 (the sheet may then be partly composed).
int PrecomposeUiParts(const char* maskFile, int32_t baseSlot, const QipEntry* parts, int32_t count);
