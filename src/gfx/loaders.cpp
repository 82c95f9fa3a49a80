#include "gfx/loaders.h"

#include <cstdlib>
#include <cstring>

#include "gfx/slots.h"

namespace {

// Images larger than the largest surface cannot be loaded anyway; the limit
// keeps the plane buffer's size far from overflowing.
constexpr uint32_t kMaxImageSide = SURFACE_MAX_SIDE;

} // namespace

int LoadQipToSurfaceEx(int32_t slot, uint32_t image, QipEntry* entryOut, uint32_t* bppOut,
                       const char* archive, const char* file) {
    // The names may be the slot's own source record, which the upload
    // rewrites: work on copies. A name that does not fit fails the load.
    char arcName[SLOT_NAME_SIZE], fileName[SLOT_NAME_SIZE];
    if (!file || strlen(file) >= sizeof fileName || (archive && strlen(archive) >= sizeof arcName))
        return 0;
    strcpy(fileName, file);
    strcpy(arcName, archive ? archive : "");
    const char* arc = arcName[0] ? arcName : nullptr;

    QipEntry entry{};
    uint32_t bpp = 0;
    if (!ReadQipEntry(arc, fileName, image, &entry, &bpp))
        return 0;
    if (entry.width == 0 || entry.height == 0 || entry.width > kMaxImageSide ||
        entry.height > kMaxImageSide)
        return 0;
    size_t planesSize = size_t(3) * entry.width * entry.height;
    uint8_t* planes = static_cast<uint8_t*>(malloc(planesSize));
    if (!planes)
        return 0;
    // The reader fills in the entry again; it must be the one the planes were sized for.
    QipEntry again{};
    int ok = LoadQipImage(fileName, arc, &again, planes, planesSize, image) &&
             again.width == entry.width && again.height == entry.height &&
             CreateSlot(slot, int32_t(entry.width), int32_t(entry.height)) &&
             UploadPlanarImage(slot, int32_t(entry.width), int32_t(entry.height), planes, image,
                               arcName, fileName);
    free(planes);
    if (!ok)
        return 0;
    if (entryOut)
        *entryOut = entry;
    if (bppOut)
        *bppOut = bpp;
    return 1;
}

int LoadQipToSurface(int32_t slot, uint32_t image, const char* archive, const char* file) {
    return LoadQipToSurfaceEx(slot, image, nullptr, nullptr, archive, file);
}

int LoadQipComposite(int32_t slot, uint32_t partMask, const char* archive, const char* file) {
    // The names may be the slot's own source record: work on copies.
    char arcName[SLOT_NAME_SIZE], fileName[SLOT_NAME_SIZE];
    if (!file || strlen(file) >= sizeof fileName || (archive && strlen(archive) >= sizeof arcName))
        return 0;
    strcpy(fileName, file);
    strcpy(arcName, archive ? archive : "");
    const char* arc = arcName[0] ? arcName : nullptr;
    if (!LoadQipToSurface(slot, 1, arcName, fileName))
        return 0;
    int32_t baseWidth = 0, baseHeight = 0;
    if (!GetSurfaceSize(slot, &baseWidth, &baseHeight))
        return 0;
    for (uint32_t k = 0; k < 32 && (partMask >> k) != 0; ++k) {
        if (!(partMask & (1u << k)))
            continue;
        uint32_t image = k + 2;
        QipEntry entry{};
        uint32_t bpp = 0;
        if (!ReadQipEntry(arc, fileName, image, &entry, &bpp))
            return 0;
        if (entry.width == 0 || entry.height == 0 || entry.width > kMaxImageSide ||
            entry.height > kMaxImageSide)
            return 0;
        size_t planesSize = size_t(3) * entry.width * entry.height;
        uint8_t* planes = static_cast<uint8_t*>(malloc(planesSize));
        if (!planes)
            return 0;
        QipEntry again{};
        int ok = LoadQipImage(fileName, arc, &again, planes, planesSize, image) &&
                 again.width == entry.width && again.height == entry.height;
        if (ok) {
            // A position past the base draws nothing; the part is clipped to
            // the base by the put.
            int32_t x = entry.x > uint32_t(baseWidth) ? baseWidth : int32_t(entry.x);
            int32_t y = entry.y > uint32_t(baseHeight) ? baseHeight : int32_t(entry.y);
            ok = PutPlanarImage(planes, slot, int32_t(entry.width), int32_t(entry.height), x, y,
                                partMask, int32_t(entry.keyed != 0));
        }
        free(planes);
        if (!ok)
            return 0;
    }
    return 1;
}

int LoadQipMask(uint32_t image, const char* file, const char* archive, uint8_t** raw,
                uint8_t** aligned, QipEntry* entryOut) {
    *raw = nullptr;
    *aligned = nullptr;
    QipEntry entry{};
    uint32_t bpp = 0;
    if (!ReadQipEntry(archive, file, image, &entry, &bpp) || bpp != 8)
        return 0;
    if (entry.width == 0 || entry.height == 0 || entry.width > kMaxImageSide ||
        entry.height > kMaxImageSide)
        return 0;
    size_t size = size_t(entry.width) * entry.height;
    // malloc's blocks start on a 16-byte boundary, so raw and aligned agree.
    uint8_t* buffer = static_cast<uint8_t*>(malloc(size));
    if (!buffer)
        return 0;
    QipEntry again{};
    if (!LoadQipImage8(file, archive, &again, buffer, size, image) || again.width != entry.width ||
        again.height != entry.height) {
        free(buffer);
        return 0;
    }
    *raw = buffer;
    *aligned = buffer;
    if (entryOut)
        *entryOut = entry;
    return 1;
}
