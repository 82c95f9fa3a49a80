// The resident masks and work buffers of the areas that game set-up loads
// for: the NEW mark. It lives from game set-up to teardown.
#pragma once

#include <cstdint>

#include "base/consts.h"
#include "gfx/qip.h"

// An 8-byte-aligned buffer; NULL when empty.
struct ResidentBuf {
    uint8_t* bytes;
};

struct ResidentMasks {
    ResidentBuf newMark; // "new.msk"
};
// Read-only view of gResident (game/game_blocks.h); written only by game/.
namespace view {
extern const ResidentMasks& gResident;
} // namespace view

// Loads image `image` of an 8-bit mask of CHIP.ARC into buf (empty first),
// the mask of a picture whose directory entry is picture. 1, or 0 (buf empty)
// when it is missing, damaged or of another size than the picture.
int LoadResidentMask(ResidentBuf* buf, const char* file, uint32_t image, const QipEntry& picture);
// The same for image 1, the mask of the picture in slot (its surface's size).
int LoadResidentSlotMask(ResidentBuf* buf, const char* file, int32_t slot);
// A new zero-filled aligned buffer of size bytes. 1 or 0.
int AllocResidentBuf(ResidentBuf* buf, uint32_t size);
// Frees the buffer when present and clears both pointers.
void FreeResidentBuf(ResidentBuf* buf);
// Frees every buffer of gResident and the popup menu's masks (each only
// when present).
void FreeResidentMasks();
