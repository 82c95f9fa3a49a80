/*
 * Composes a page's sheet once. The background is blended over the game screen in SLOT_FRAME
 * through its mask and copied back into its own slot. Each further part is then blended over that
 * composed background at its directory position, and the result is copied back into the part's
 * slot. Masks live in a local table and are freed before a successful return; SLOT_FRAME serves as
 * scratch throughout.
 */
#include "game/uisheet.h"

#include <cstdlib>

#include "base/consts.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"

namespace {

// A loaded mask with the size from its directory entry, so each plane is read only at that size.
struct SheetMask {
    uint8_t* bytes;
    int32_t width;
    int32_t height;
};

// Frees the first count masks; on a load failure it gets k, so only the masks loaded so far are
// freed.
void FreeSheetMasks(SheetMask* masks, int32_t count) {
    for (int32_t k = 0; k < count; k++) {
        free(masks[k].bytes);
    }
}

void CopyRect(int32_t dst, int32_t src, const SlotRect& from, int32_t x, int32_t y) {
    // The destination keeps the source's size, e.g. {265, 198, 365, 248} copied to 0, 0 gives {0,
    // 0, 100, 50}.
    SlotRect to = {x, y, x + (from.right - from.left), y + (from.bottom - from.top)};
    BltEntry list[2] = {{dst, src, from, to, 0}, {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
}

} // namespace

int PrecomposeUiParts(const char* maskFile, int32_t baseSlot, const QipEntry* parts,
                      int32_t count) {
    int32_t n = GetQipImageCount(CHIP_ARCHIVE, maskFile);
    if (n == 0) {
        return 0;
    }
    // The masks beyond the loaded sheet have no image to compose.
    if (count > UI_SHEET_MAX) {
        count = UI_SHEET_MAX;
    }
    // n becomes the images both masked and loaded, e.g. 20 masks and 12 images compose 12.
    if (n > count) {
        n = count;
    }
    if (n <= 0) {
        return 0;
    }
    int32_t w = 0;
    int32_t h = 0;
    if (!GetSurfaceSize(baseSlot, &w, &h) || w != SCREEN_WIDTH || h != SCREEN_HEIGHT) {
        return 0;
    }
    SheetMask masks[UI_SHEET_MAX] = {};
    for (int32_t k = 0; k < n; k++) {
        QipEntry entry{};
        // Mask k + 1 belongs to the image in slot baseSlot + k.
        if (!LoadSlotMask(baseSlot + k, static_cast<uint32_t>(k + 1), maskFile, CHIP_ARCHIVE,
                          &masks[k].bytes, &entry)) {
            FreeSheetMasks(masks, k);
            return 0;
        }
        masks[k].width = static_cast<int32_t>(entry.width);
        masks[k].height = static_cast<int32_t>(entry.height);
    }

    const BlendSize screen = {SCREEN_WIDTH, SCREEN_HEIGHT};
    const MaskPlane background = {masks[0].bytes, masks[0].width, masks[0].height};
    BlendSurface(screen, {0, 0}, {0, 0}, SLOT_FRAME, SLOT_FRAME, baseSlot, {0, 0}, 0, &background,
                 BLEND_MASK);
    // baseSlot now holds the composed background, which every later part is laid over.
    CopyRect(baseSlot, SLOT_FRAME, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, 0, 0);

    for (int32_t k = 1; k < n; k++) {
        const QipEntry& e = parts[k];
        int32_t x = static_cast<int32_t>(e.x);
        int32_t y = static_cast<int32_t>(e.y);
        const MaskPlane mask = {masks[k].bytes, masks[k].width, masks[k].height};
        // A part that does not lie inside the screen cannot be blended; it
        // stays as loaded.
        if (!BlendSurface({masks[k].width, masks[k].height}, {x, y}, {0, 0}, SLOT_FRAME, baseSlot,
                          baseSlot + k, {x, y}, 0, &mask, BLEND_MASK)) {
            continue;
        }
        if (x < 0 || y < 0 || x + masks[k].width > SCREEN_WIDTH ||
            y + masks[k].height > SCREEN_HEIGHT) {
            continue;
        }
        // The part's slot takes the composed rectangle at its origin, so a plain copy later draws
        // it already blended.
        CopyRect(baseSlot + k, SLOT_FRAME, {x, y, x + masks[k].width, y + masks[k].height}, 0, 0);
    }
    FreeSheetMasks(masks, n);
    return 1;
}
