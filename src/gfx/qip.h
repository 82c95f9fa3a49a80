// Image files ("QIPF": 8-bit palette images and 24-bit planar images), mask
// files (.msk) and bit masks (.fil).
//
// In every reader, archive is an archive file name or NULL; when it is neither
// NULL nor empty the file is that archive's entry, else file is a plain path.
// Each reader opens and closes the file itself. A damaged file makes the
// reader fail: sizes are checked against the data and the buffers given.
// A reader that fails on the file (missing, unreadable, no such entry,
// damaged) notes it (base/filefault.h); one that runs out of memory does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr uint32_t QIP_MAGIC = 0x46504951; // the bytes "QIPF"
constexpr uint32_t QIP_ENTRY_SIZE = 24;
constexpr uint32_t QIP_HEADER_SIZE = 8;
constexpr uint32_t QIP_PALETTE_SIZE = 1024;

struct QipEntry {
    uint32_t width;
    uint32_t height;
    uint32_t x;
    uint32_t y;
    uint32_t keyed;      // nonzero: the image has transparent pixels
    uint32_t packedSize; // bytes of the image's LZSS stream
};

struct QipHeader {
    uint32_t magic;
    uint16_t count;
    uint16_t bpp;
    const QipEntry* entries;
};

struct FilHeader {
    uint32_t width;
    uint32_t height;
    uint32_t packedSize;
};

// Number of images, 0 on any failure.
uint16_t GetQipImageCount(const char* archive, const char* file);
// GetQipImageCount when file holds at least least images; else 0, a sheet of
// fewer images than its user draws being noted as damaged (base/filefault.h).
int32_t GetQipImageCountAtLeast(const char* archive, const char* file, int32_t least);
// The directory entry of image (1-based) and the file's bpp. 1 or 0.
int ReadQipEntry(const char* archive, const char* file, uint32_t image, QipEntry* entry,
                 uint32_t* bpp);
// ReadQipEntry, and then checks that the image can be read: its palette
// (8 bits) and stream lie inside the file and the stream can unpack to the
// entry's size. Loaders size their buffers from an entry only after this
// check, so a damaged entry never makes them allocate. 1 or 0.
int CheckQipImage(const char* archive, const char* file, uint32_t image, QipEntry* entry,
                  uint32_t* bpp);
// Unpacks an 8-bit image as raw indices into dst (dstSize bytes, at least
// width x height). 1 or 0.
int LoadQipImage8(const char* file, const char* archive, QipEntry* entry, uint8_t* dst,
                  size_t dstSize, uint32_t image);
// Unpacks an image of either depth into planes (planesSize bytes, at least
// 3 x width x height): blue, green, red; 8-bit images go through the palette.
int LoadQipImage(const char* file, const char* archive, QipEntry* entry, uint8_t* planes,
                 size_t planesSize, uint32_t image);
// Reads the header of a .fil file. 1 or 0.
int ReadFilHeader(const char* file, const char* archive, FilHeader* header);
// Unpacks a .fil file's bit rows into dst (dstSize bytes, at least
// height x ((width + 7) / 8)). 1 or 0.
int ReadFilBitmap(const char* file, const char* archive, uint8_t* dst, size_t dstSize);
// Notes (base/filefault.h) that file, an entry of archive (a plain path
// when archive is NULL or empty) looked up as the readers look it up, is
// damaged; detail says how. For the loaders that find a picture they read
// unfit for its use.
void NoteQipFault(const char* archive, const char* file, const char* detail);
// Writes the header and directory at the start of fp.
void WriteQipHeader(FILE* fp, const QipHeader* header);
