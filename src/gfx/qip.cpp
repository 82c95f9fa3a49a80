#include "gfx/qip.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/arc.h"
#include "base/bytes.h"
#include "base/filefault.h"
#include "base/lzss.h"
#include "platform/plat_file.h"
#include "base/cfg.h"

namespace {

constexpr int QIP_BPP_8 = 8;
constexpr uint32_t QIP_PALETTE_ENTRY_SIZE = 4; // blue, green, red, reserved
constexpr uint32_t QIP_PLANE_COUNT = 3;
constexpr uint32_t FIL_HEADER_SIZE = 12;
// Room for the few words that say how a file is damaged.
constexpr size_t FAULT_DETAIL_SIZE = 160;
constexpr const char* kNotAPicture = "it is not a picture file";

// An open image file or archive entry. Only relative reads and seeks are
// made, so an entry at any offset of its archive reads like a loose file;
// remaining keeps every read inside the entry (or file).
struct QipFile {
    FILE* fp;
    uint64_t remaining;
    const char* archive; // the names it was opened by, for the fault's note
    const char* file;
};

// Notes that the open file is damaged, saying how (a printf format), and
// gives false for the reader to return.
__attribute__((format(printf, 2, 3))) bool FailDamaged(const QipFile* f, const char* format, ...) {
    char detail[FAULT_DETAIL_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    NoteQipFault(f->archive, f->file, detail);
    return false;
}

struct FreeDeleter {
    void operator()(void* p) const { free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

// At least one byte, so that an empty image still gets a buffer.
Buffer AllocBuffer(uint64_t size) {
    return Buffer(static_cast<uint8_t*>(malloc(size == 0 ? 1 : size)));
}

// Opens the archive entry, or the plain file when archive is NULL or empty
// (looked up first, which also gives its size).
bool OpenQipFile(const char* archive, const char* file, QipFile* out) {
    out->fp = nullptr;
    out->remaining = 0;
    out->archive = archive;
    out->file = file;
    if (file == nullptr) {
        return false;
    }
    if (archive != nullptr && archive[0] != '\0') {
        uint32_t size = 0;
        out->fp = OpenArcEntry(GetInstallType() != 0, file, archive, &size);
        out->remaining = size;
        return out->fp != nullptr;
    }
    uint32_t size = 0;
    if (!PlatFindFile(file, &size)) {
        NoteFileFault(FILE_FAULT_MISSING, file, nullptr, nullptr);
        return false;
    }
    out->fp = PlatOpenFile(file, "rb");
    out->remaining = size;
    if (out->fp == nullptr) {
        NoteOpenFault(file, errno);
        return false;
    }
    return true;
}

void CloseQipFile(QipFile* f) {
    if (f->fp != nullptr) {
        fclose(f->fp);
        f->fp = nullptr;
    }
}

// Closes the file when the reader returns, whichever way.
struct QipFileCloser {
    QipFile* f;
    ~QipFileCloser() { CloseQipFile(f); }
};

bool ReadBytes(QipFile* f, void* buf, uint64_t size) {
    if (size > f->remaining || fread(buf, 1, size, f->fp) != size) {
        return false;
    }
    f->remaining -= size;
    return true;
}

bool SkipBytes(QipFile* f, uint64_t size) {
    if (size > f->remaining || size > static_cast<uint64_t>(INT64_MAX) ||
        fseeko(f->fp, static_cast<off_t>(size), SEEK_CUR) != 0) {
        return false;
    }
    f->remaining -= size;
    return true;
}

void ParseEntry(const uint8_t* p, QipEntry* entry) {
    entry->width = ReadLe32(p);
    entry->height = ReadLe32(p + 4);
    entry->x = ReadLe32(p + 8);
    entry->y = ReadLe32(p + 12);
    entry->keyed = ReadLe32(p + 16);
    entry->packedSize = ReadLe32(p + 20);
}

// The unpacked size of an image with planes byte planes, or 0 when it cannot
// be right: the product is taken in 64 bits, and a stream of packedSize bytes
// can never unpack to more than LZSS_MAX_EXPANSION times its size.
bool GetUnpackedSize(uint32_t width, uint32_t height, uint32_t planes, uint32_t packedSize,
                     uint64_t* size) {
    uint64_t pixels = uint64_t{width} * height;
    uint64_t limit = uint64_t{packedSize} * LZSS_MAX_EXPANSION;
    if (pixels > limit / planes) {
        return false;
    }
    *size = pixels * planes;
    return *size <= SIZE_MAX;
}

// Reads packedSize bytes of stream and unpacks them to exactly size bytes.
bool ReadPackedImage(QipFile* f, uint32_t packedSize, uint8_t* dst, uint64_t size) {
    Buffer packed = AllocBuffer(packedSize);
    if (!packed || !ReadBytes(f, packed.get(), packedSize)) {
        return false;
    }
    size_t written = 0;
    return DecodeLzss(packed.get(), packedSize, dst, static_cast<size_t>(size), &written) == 1 &&
           written == size;
}

// The walk shared by both image loaders: the header (magic not tested), the
// directory, and the images before the wanted one skipped. Leaves f at the
// wanted image (its palette, for 8 bits) with its entry and the file's bpp.
bool SeekToImage(QipFile* f, uint32_t image, QipEntry* entry, uint32_t* bpp) {
    uint8_t header[QIP_HEADER_SIZE];
    if (!ReadBytes(f, header, sizeof header)) {
        return FailDamaged(f, "%s", kNotAPicture);
    }
    uint16_t count = ReadLe16(header + 4);
    *bpp = ReadLe16(header + 6);
    if (image < 1 || image > count) {
        return FailDamaged(f, "it has no image %u (it holds %u)", image, unsigned{count});
    }
    uint64_t directorySize = uint64_t{count} * QIP_ENTRY_SIZE;
    Buffer directory = AllocBuffer(directorySize);
    if (!directory) {
        return false;
    }
    if (!ReadBytes(f, directory.get(), directorySize)) {
        return FailDamaged(f, "its directory is cut short");
    }
    ParseEntry(directory.get() + (image - 1) * QIP_ENTRY_SIZE, entry);
    uint64_t paletteSize = *bpp == QIP_BPP_8 ? QIP_PALETTE_SIZE : 0;
    for (uint32_t i = 1; i < image; i++) {
        QipEntry skipped;
        ParseEntry(directory.get() + (i - 1) * QIP_ENTRY_SIZE, &skipped);
        if (!SkipBytes(f, skipped.packedSize + paletteSize)) {
            return FailDamaged(f, "image %u is cut short", i);
        }
    }
    // The image's palette and stream must be there before any buffer is
    // sized from its entry.
    if (paletteSize + entry->packedSize > f->remaining) {
        return FailDamaged(f, "image %u is cut short", image);
    }
    return true;
}

// The header at the start of a .fil file.
bool ReadFilHeaderAt(QipFile* f, FilHeader* header) {
    uint8_t bytes[FIL_HEADER_SIZE];
    if (!ReadBytes(f, bytes, sizeof bytes)) {
        return false;
    }
    header->width = ReadLe32(bytes);
    header->height = ReadLe32(bytes + 4);
    header->packedSize = ReadLe32(bytes + 8);
    return true;
}

} // namespace

uint16_t GetQipImageCount(const char* archive, const char* file) {
    QipFile f;
    if (!OpenQipFile(archive, file, &f)) {
        return 0;
    }
    QipFileCloser closer{&f};
    uint8_t header[QIP_HEADER_SIZE];
    if (!ReadBytes(&f, header, sizeof header) || ReadLe32(header) != QIP_MAGIC) {
        FailDamaged(&f, "%s", kNotAPicture);
        return 0;
    }
    uint16_t count = ReadLe16(header + 4);
    if (count == 0) {
        FailDamaged(&f, "it holds no image");
    }
    return count;
}

int32_t GetQipImageCountAtLeast(const char* archive, const char* file, int32_t least) {
    int32_t count = GetQipImageCount(archive, file);
    if (count == 0 || count >= least) {
        return count;
    }
    char detail[96];
    snprintf(detail, sizeof detail, "it holds %d images, fewer than the %d it needs", int(count),
             int(least));
    NoteQipFault(archive, file, detail);
    return 0;
}

int ReadQipEntry(const char* archive, const char* file, uint32_t image, QipEntry* entry,
                 uint32_t* bpp) {
    QipFile f;
    if (!OpenQipFile(archive, file, &f)) {
        return 0;
    }
    QipFileCloser closer{&f};
    uint8_t header[QIP_HEADER_SIZE];
    if (!ReadBytes(&f, header, sizeof header) || ReadLe32(header) != QIP_MAGIC) {
        return FailDamaged(&f, "%s", kNotAPicture);
    }
    uint16_t count = ReadLe16(header + 4);
    if (image < 1 || image > count) {
        return FailDamaged(&f, "it has no image %u (it holds %u)", image, unsigned{count});
    }
    uint8_t record[QIP_ENTRY_SIZE];
    if (!SkipBytes(&f, uint64_t{image - 1} * QIP_ENTRY_SIZE) ||
        !ReadBytes(&f, record, sizeof record)) {
        return FailDamaged(&f, "its directory is cut short");
    }
    ParseEntry(record, entry);
    *bpp = ReadLe16(header + 6);
    return 1;
}

int CheckQipImage(const char* archive, const char* file, uint32_t image, QipEntry* entry,
                  uint32_t* bpp) {
    QipEntry found;
    uint32_t depth = 0;
    if (!ReadQipEntry(archive, file, image, &found, &depth)) {
        return 0;
    }
    QipFile f;
    if (!OpenQipFile(archive, file, &f)) {
        return 0;
    }
    QipFileCloser closer{&f};
    uint64_t size = 0;
    if (!SeekToImage(&f, image, &found, &depth)) {
        return 0;
    }
    if (!GetUnpackedSize(found.width, found.height, depth == QIP_BPP_8 ? 1 : QIP_PLANE_COUNT,
                         found.packedSize, &size)) {
        return FailDamaged(&f, "image %u's size (%u x %u) does not fit its data", image,
                           found.width, found.height);
    }
    *entry = found;
    *bpp = depth;
    return 1;
}

int LoadQipImage8(const char* file, const char* archive, QipEntry* entry, uint8_t* dst,
                  size_t dstSize, uint32_t image) {
    QipFile f;
    if (!OpenQipFile(archive, file, &f)) {
        return 0;
    }
    QipFileCloser closer{&f};
    uint32_t bpp = 0;
    QipEntry found;
    if (!SeekToImage(&f, image, &found, &bpp)) {
        return 0;
    }
    *entry = found;
    uint64_t size = 0;
    if (bpp != QIP_BPP_8) {
        return FailDamaged(&f, "it is not an 8-bit mask (it has %u bits)", bpp);
    }
    if (!GetUnpackedSize(found.width, found.height, 1, found.packedSize, &size) ||
        !SkipBytes(&f, QIP_PALETTE_SIZE)) {
        return FailDamaged(&f, "image %u's size (%u x %u) does not fit its data", image,
                           found.width, found.height);
    }
    if (size > dstSize) {
        return 0; // the caller's buffer, not the file
    }
    if (!ReadPackedImage(&f, found.packedSize, dst, size)) {
        return FailDamaged(&f, "image %u does not unpack", image);
    }
    return 1;
}

int LoadQipImage(const char* file, const char* archive, QipEntry* entry, uint8_t* planes,
                 size_t planesSize, uint32_t image) {
    QipFile f;
    if (!OpenQipFile(archive, file, &f)) {
        return 0;
    }
    QipFileCloser closer{&f};
    uint32_t bpp = 0;
    QipEntry found;
    if (!SeekToImage(&f, image, &found, &bpp)) {
        return 0;
    }
    *entry = found;
    if (bpp != QIP_BPP_8) {
        uint64_t size = 0;
        if (!GetUnpackedSize(found.width, found.height, QIP_PLANE_COUNT, found.packedSize, &size)) {
            return FailDamaged(&f, "image %u's size (%u x %u) does not fit its data", image,
                               found.width, found.height);
        }
        if (size > planesSize) {
            return 0; // the caller's buffer, not the file
        }
        if (!ReadPackedImage(&f, found.packedSize, planes, size)) {
            return FailDamaged(&f, "image %u does not unpack", image);
        }
        return 1;
    }
    uint64_t pixels = 0;
    if (!GetUnpackedSize(found.width, found.height, 1, found.packedSize, &pixels)) {
        return FailDamaged(&f, "image %u's size (%u x %u) does not fit its data", image,
                           found.width, found.height);
    }
    if (pixels > planesSize / QIP_PLANE_COUNT) {
        return 0; // the caller's buffer, not the file
    }
    uint8_t palette[QIP_PALETTE_SIZE];
    Buffer indices = AllocBuffer(pixels);
    if (!indices) {
        return 0;
    }
    if (!ReadBytes(&f, palette, sizeof palette) ||
        !ReadPackedImage(&f, found.packedSize, indices.get(), pixels)) {
        return FailDamaged(&f, "image %u does not unpack", image);
    }
    uint8_t* blue = planes;
    uint8_t* green = planes + pixels;
    uint8_t* red = planes + 2 * pixels;
    const uint8_t* index = indices.get();
    for (uint64_t i = 0; i < pixels; i++) {
        const uint8_t* colour = palette + index[i] * QIP_PALETTE_ENTRY_SIZE;
        blue[i] = colour[0];
        green[i] = colour[1];
        red[i] = colour[2];
    }
    return 1;
}

int ReadFilHeader(const char* file, const char* archive, FilHeader* header) {
    QipFile f;
    if (!OpenQipFile(archive, file, &f)) {
        return 0;
    }
    QipFileCloser closer{&f};
    if (!ReadFilHeaderAt(&f, header)) {
        return FailDamaged(&f, "it is shorter than a bit mask's header");
    }
    return 1;
}

int ReadFilBitmap(const char* file, const char* archive, uint8_t* dst, size_t dstSize) {
    QipFile f;
    if (!OpenQipFile(archive, file, &f)) {
        return 0;
    }
    QipFileCloser closer{&f};
    FilHeader header;
    if (!ReadFilHeaderAt(&f, &header)) {
        return FailDamaged(&f, "it is shorter than a bit mask's header");
    }
    uint32_t width = header.width;
    uint32_t height = header.height;
    uint32_t packedSize = header.packedSize;
    uint32_t rowBytes = width / 8 + (width % 8 != 0 ? 1 : 0); // (width + 7) / 8 without overflow
    uint64_t size = 0;
    if (packedSize > f.remaining || !GetUnpackedSize(rowBytes, height, 1, packedSize, &size) ||
        size > dstSize) {
        return FailDamaged(&f, "its size (%u x %u) does not fit its data", width, height);
    }
    if (!ReadPackedImage(&f, packedSize, dst, size)) {
        return FailDamaged(&f, "its bits do not unpack");
    }
    return 1;
}

void NoteQipFault(const char* archive, const char* file, const char* detail) {
    if (archive != nullptr && archive[0] != '\0') {
        NoteFileFault(FILE_FAULT_DAMAGED, GetArcPath(GetInstallType() != 0, archive).c_str(), file,
                      detail);
    } else {
        NoteFileFault(FILE_FAULT_DAMAGED, file, nullptr, detail);
    }
}

void WriteQipHeader(FILE* fp, const QipHeader* header) {
    uint8_t bytes[QIP_HEADER_SIZE];
    PutLe32(bytes, header->magic);
    bytes[4] = static_cast<uint8_t>(header->count);
    bytes[5] = static_cast<uint8_t>(header->count >> 8);
    bytes[6] = static_cast<uint8_t>(header->bpp);
    bytes[7] = static_cast<uint8_t>(header->bpp >> 8);
    fseeko(fp, 0, SEEK_SET);
    fwrite(bytes, 1, sizeof bytes, fp);
    for (uint32_t i = 0; i < header->count; i++) {
        const QipEntry& e = header->entries[i];
        uint8_t record[QIP_ENTRY_SIZE];
        PutLe32(record, e.width);
        PutLe32(record + 4, e.height);
        PutLe32(record + 8, e.x);
        PutLe32(record + 12, e.y);
        PutLe32(record + 16, e.keyed);
        PutLe32(record + 20, e.packedSize);
        fwrite(record, 1, sizeof record, fp);
    }
}
