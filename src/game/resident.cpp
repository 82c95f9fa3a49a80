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
    return LoadPictureMask(image, file, CHIP_ARCHIVE, picture.width, picture.height, &buf->raw,
                           &buf->bytes);
}

int LoadResidentSlotMask(ResidentBuf* buf, const char* file, int32_t slot) {
    *buf = {};
    return LoadSlotMask(slot, 1, file, CHIP_ARCHIVE, &buf->raw, &buf->bytes);
}

int AllocResidentBuf(ResidentBuf* buf, uint32_t size) {
    *buf = {};
    if (!AllocAligned8(size, &buf->bytes, &buf->raw)) {
        *buf = {};
        return 0;
    }
    memset(buf->bytes, 0, size);
    return 1;
}

void FreeResidentBuf(ResidentBuf* buf) {
    free(buf->raw);
    *buf = {};
}

void FreeResidentMasks() {
    FreeResidentBuf(&gResident.newMark);
    FreeSysmenuSheet();
}
