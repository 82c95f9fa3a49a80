/*
 * Fills and frees the resident mask buffers kept in gResident. Each loader empties its buffer
 * before a picture loader of CHIP_ARCHIVE writes the pointer into it, and teardown frees the NEW
 * mark together with the popup menu's sheet.
 */
#include "game/resident.h"

#include <cstdlib>
#include <cstring>

#include "base/consts.h"
#include "gfx/loaders.h"
#include "base/alloc.h"
#include "base/errtext.h"
#include "game/sysmenu.h"
#include "game/game_blocks.h"

ResidentMasks gResident;
const ResidentMasks& view::gResident = ::gResident;

namespace {}

int LoadResidentMask(ResidentBuf* buf, const char* file, uint32_t image, const QipEntry& picture) {
    *buf = {};
    return LoadPictureMask(image, file, CHIP_ARCHIVE, picture.width, picture.height, &buf->bytes);
}

int LoadResidentSlotMask(ResidentBuf* buf, const char* file, int32_t slot) {
    *buf = {};
    return LoadSlotMask(slot, 1, file, CHIP_ARCHIVE, &buf->bytes);
}

int AllocResidentBuf(ResidentBuf* buf, uint32_t size) {
    *buf = {};
    buf->bytes = AllocAligned8(size);
    if (buf->bytes == nullptr) {
        return 0;
    }
    memset(buf->bytes, 0, size);
    return 1;
}

void FreeResidentBuf(ResidentBuf* buf) {
    // free takes NULL, so an empty buffer may be freed; clearing it afterwards lets a second free
    // do nothing.
    free(buf->bytes);
    *buf = {};
}

void FreeResidentMasks() {
    FreeResidentBuf(&gResident.newMark);
    FreeSysmenuSheet();
}
