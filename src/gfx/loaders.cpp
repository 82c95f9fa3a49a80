#include "gfx/loaders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/slots.h"

namespace {

// Images larger than the largest surface cannot be loaded anyway; the limit
// keeps the plane buffer's size far from overflowing.
constexpr uint32_t kMaxImageSide = SURFACE_MAX_SIDE;

bool IsLoadableSize(const QipEntry& entry) {
    return entry.width != 0 && entry.height != 0 && entry.width <= kMaxImageSide &&
           entry.height <= kMaxImageSide;
}

// IsLoadableSize, noting an image it refuses as a damaged file.
bool CheckLoadableSize(const char* archive, const char* file, uint32_t image,
                       const QipEntry& entry) {
    if (IsLoadableSize(entry)) {
        return true;
    }
    char detail[128];
    snprintf(detail, sizeof detail, "image %u is %u x %u (a side of 1 to %u pixels loads)", image,
             entry.width, entry.height, kMaxImageSide);
    NoteQipFault(archive, file, detail);
    return false;
}

// The archive and file names copied out of the caller's strings, which may be
// the slot's own source record that an upload rewrites. 0 when a name does not
// fit: such a load fails.
struct SourceNames {
    char arcName[SLOT_NAME_SIZE];
    char fileName[SLOT_NAME_SIZE];
    const char* arc() const { return arcName[0] ? arcName : nullptr; }
};

int CopySourceNames(const char* archive, const char* file, SourceNames* names) {
    if (!file || strlen(file) >= sizeof names->fileName ||
        (archive && strlen(archive) >= sizeof names->arcName)) {
        return 0;
    }
    strcpy(names->fileName, file);
    strcpy(names->arcName, archive ? archive : "");
    return 1;
}

// Reads image's directory entry and unpacks it into planes, sized for it
// once the entry is known to fit its data. The reader fills in the entry
// again, which must be the one the planes were sized for.
int ReadImagePlanes(const SourceNames& names, uint32_t image, QipEntry* entry, uint32_t* bpp,
                    std::vector<uint8_t>* planes) {
    if (!CheckQipImage(names.arc(), names.fileName, image, entry, bpp) ||
        !CheckLoadableSize(names.arc(), names.fileName, image, *entry)) {
        return 0;
    }
    planes->resize(size_t(3) * entry->width * entry->height);
    QipEntry again{};
    return LoadQipImage(names.fileName, names.arc(), &again, planes->data(), planes->size(),
                        image) &&
           again.width == entry->width && again.height == entry->height;
}

} // namespace

int LoadQipToSurfaceEx(int32_t slot, uint32_t image, QipEntry* entryOut, uint32_t* bppOut,
                       const char* archive, const char* file) {
    SourceNames names;
    if (!CopySourceNames(archive, file, &names)) {
        return 0;
    }
    QipEntry entry{};
    uint32_t bpp = 0;
    std::vector<uint8_t> planes;
    if (!ReadImagePlanes(names, image, &entry, &bpp, &planes) ||
        !CreateSlot(slot, int32_t(entry.width), int32_t(entry.height)) ||
        !UploadPlanarImage(slot, int32_t(entry.width), int32_t(entry.height), planes.data(), image,
                           names.arcName, names.fileName)) {
        return 0;
    }
    if (entryOut) {
        *entryOut = entry;
    }
    if (bppOut) {
        *bppOut = bpp;
    }
    return 1;
}

int LoadQipToSurface(int32_t slot, uint32_t image, const char* archive, const char* file) {
    return LoadQipToSurfaceEx(slot, image, nullptr, nullptr, archive, file);
}

int LoadQipComposite(int32_t slot, uint32_t partMask, const char* archive, const char* file) {
    SourceNames names;
    if (!CopySourceNames(archive, file, &names)) {
        return 0;
    }
    if (!LoadQipToSurface(slot, 1, names.arcName, names.fileName)) {
        return 0;
    }
    int32_t baseWidth = 0, baseHeight = 0;
    if (!GetSurfaceSize(slot, &baseWidth, &baseHeight)) {
        return 0;
    }
    std::vector<uint8_t> planes;
    for (uint32_t k = 0; k < 32 && (partMask >> k) != 0; ++k) {
        if (!(partMask & (1u << k))) {
            continue;
        }
        QipEntry entry{};
        uint32_t bpp = 0;
        if (!ReadImagePlanes(names, k + 2, &entry, &bpp, &planes)) {
            return 0;
        }
        // A position past the base draws nothing; the part is clipped to the
        // base by the put.
        int32_t x = entry.x > uint32_t(baseWidth) ? baseWidth : int32_t(entry.x);
        int32_t y = entry.y > uint32_t(baseHeight) ? baseHeight : int32_t(entry.y);
        if (!PutPlanarImage(planes.data(), slot, int32_t(entry.width), int32_t(entry.height), x, y,
                            partMask, int32_t(entry.keyed != 0))) {
            return 0;
        }
    }
    return 1;
}

int LoadQipMask(uint32_t image, const char* file, const char* archive, uint8_t** mask,
                QipEntry* entryOut) {
    *mask = nullptr;
    QipEntry entry{};
    uint32_t bpp = 0;
    if (!CheckQipImage(archive, file, image, &entry, &bpp)) {
        return 0;
    }
    if (bpp != 8) {
        char detail[64];
        snprintf(detail, sizeof detail, "it is not an 8-bit mask (it has %u bits)", bpp);
        NoteQipFault(archive, file, detail);
        return 0;
    }
    if (!CheckLoadableSize(archive, file, image, entry)) {
        return 0;
    }
    size_t size = size_t(entry.width) * entry.height;
    // malloc's blocks start on a 16-byte boundary.
    uint8_t* buffer = static_cast<uint8_t*>(malloc(size));
    if (!buffer) {
        return 0;
    }
    QipEntry again{};
    if (!LoadQipImage8(file, archive, &again, buffer, size, image) || again.width != entry.width ||
        again.height != entry.height) {
        free(buffer);
        return 0;
    }
    *mask = buffer;
    if (entryOut) {
        *entryOut = entry;
    }
    return 1;
}

int LoadPictureMask(uint32_t image, const char* file, const char* archive, uint32_t width,
                    uint32_t height, uint8_t** mask, QipEntry* entryOut) {
    QipEntry entry{};
    if (!LoadQipMask(image, file, archive, mask, &entry)) {
        return 0;
    }
    if (entry.width != width || entry.height != height) {
        free(*mask);
        *mask = nullptr;
        char detail[128];
        snprintf(detail, sizeof detail, "mask %u is %u x %u, its picture %u x %u", image,
                 entry.width, entry.height, width, height);
        NoteQipFault(archive, file, detail);
        return 0;
    }
    if (entryOut) {
        *entryOut = entry;
    }
    return 1;
}

int LoadSlotMask(int32_t slot, uint32_t image, const char* file, const char* archive,
                 uint8_t** mask, QipEntry* entry) {
    *mask = nullptr;
    int32_t w = 0;
    int32_t h = 0;
    if (!GetSurfaceSize(slot, &w, &h)) {
        return 0;
    }
    return LoadPictureMask(image, file, archive, uint32_t(w), uint32_t(h), mask, entry);
}
