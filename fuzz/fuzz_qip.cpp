// The image file readers on any file ("QIPF" images of 8 and 24 bits, and the
// .msk masks, which are 8-bit image files): the image count, each directory
// entry, both unpackers into buffers of exactly the size the entry asks for
// (a write past them is an error of AddressSanitizer), the mask loader, and
// the slot loaders with a composite of parts, on the headless display.
#include <cstdlib>
#include <vector>

#include "gfx/loaders.h"
#include "gfx/qip.h"
#include "gfx/slots.h"
#include "harness.h"

namespace {

constexpr const char* kFile = "FUZZ.qip";
// Images tried per file, and the most pixels a buffer is made for (a larger
// entry cannot be unpacked from an input of the fuzzer's sizes anyway).
constexpr uint32_t kMaxImages = 6;
constexpr uint64_t kMaxPixels = 1u << 22;

void TryImage(uint32_t image) {
    QipEntry entry{};
    uint32_t bpp = 0;
    if (!ReadQipEntry(nullptr, kFile, image, &entry, &bpp)) {
        return;
    }
    uint64_t pixels = uint64_t{entry.width} * entry.height;
    if (pixels <= kMaxPixels) {
        std::vector<uint8_t> planes(3 * pixels);
        QipEntry got{};
        LoadQipImage(kFile, nullptr, &got, planes.data(), planes.size(), image);
        std::vector<uint8_t> indices(pixels);
        LoadQipImage8(kFile, nullptr, &got, indices.data(), indices.size(), image);
    }
    uint8_t* mask = nullptr;
    QipEntry maskEntry{};
    if (LoadQipMask(image, kFile, nullptr, &mask, &maskEntry)) {
        if (maskEntry.width != entry.width || maskEntry.height != entry.height) {
            fuzz::Die("LoadQipMask's entry differs from the directory");
        }
        free(mask);
    }
    QipEntry slotEntry{};
    uint32_t slotBpp = 0;
    if (LoadQipToSurfaceEx(SLOT_TEMP, image, &slotEntry, &slotBpp, nullptr, kFile)) {
        int32_t w = 0;
        int32_t h = 0;
        if (!GetSurfaceSize(SLOT_TEMP, &w, &h) || uint32_t(w) != slotEntry.width ||
            uint32_t(h) != slotEntry.height) {
            fuzz::Die("the slot does not have the image's size");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::OpenHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteWorkFile(kFile, data, size);
    uint32_t count = GetQipImageCount(nullptr, kFile);
    uint32_t tried = count < kMaxImages ? count : kMaxImages;
    for (uint32_t image = 0; image <= tried + 1; image++) {
        TryImage(image);
    }
    // Image 1 with every part the file has (up to the tried ones).
    uint32_t parts = tried > 1 ? (1u << (tried - 1)) - 1 : 0;
    LoadQipComposite(SLOT_TEMP, parts, nullptr, kFile);
    FreeSlot(SLOT_TEMP);
    return 0;
}
