// Image, mask and bit mask writers, and the LZSS streams inside them.
#include "kit/qip.h"

#include <cstdio>
#include <cstdlib>

#include "base/lzss.h" // the engine's encoder, one of the two ways to pack

namespace kit {

namespace {

// Each directory entry holds six u32 fields: width, height, x, y, keyed and packed size.
constexpr size_t kEntrySize = 24;
// The header holds the 4-byte magic, the u16 count and the u16 bpp.
constexpr size_t kHeaderSize = 8;
// One flag byte governs the next eight items, starting at bit 0. A set bit is a literal, and a
// clear bit is a two-byte pair.
constexpr int kItemsPerGroup = 8;
// A pair's position has 12 bits (high byte x 16 plus the top nibble), so it addresses the whole
// 4096-byte ring.
constexpr uint32_t kRingSize = 4096;

// Entry v is v, v, v, 0, 1024 bytes in all, so an 8-bit index equals its grey level.
Bytes GreyPalette() {
    Bytes palette;
    for (uint32_t v = 0; v < 256; v++) {
        PutU8(palette, v);
        PutU8(palette, v);
        PutU8(palette, v);
        PutU8(palette, 0);
    }
    return palette;
}

} // namespace

// Ten bytes give 0xFF with eight bytes, then flag 0x03 with two bytes and 00 00: 14 bytes in all.
// Empty data gives 00 00 00. The rest is 0 to 7, so after its literal bits the next clear bit
// reads the end pair.
Bytes PackLzssLiteral(const Bytes& data) {
    Bytes out;
    size_t i = 0;
    // Full groups of eight literals, then one group with the rest and the end pair.
    while (data.size() - i >= kItemsPerGroup) {
        PutU8(out, 0xFF);
        out.insert(out.end(), data.begin() + i, data.begin() + i + kItemsPerGroup);
        i += kItemsPerGroup;
    }
    size_t rest = data.size() - i;
    PutU8(out, (1u << rest) - 1);
    out.insert(out.end(), data.begin() + i, data.end());
    PutU16(out, 0);
    return out;
}

// The output is kept only when the stream closes cleanly and its length equals the size
// CompressLzss reports. Otherwise the result is empty, which BuildQip and BuildFil treat as a
// packing failure.
Bytes PackLzssEngine(const Bytes& data) {
    // The encoder writes to a stream; one in memory, so that packing needs
    // no temporary file (and fails on no full or limited disk).
    char* buffer = nullptr;
    size_t length = 0;
    FILE* fp = open_memstream(&buffer, &length);
    if (fp == nullptr) {
        return {};
    }
    int32_t size = CompressLzss(data.data(), fp, static_cast<int32_t>(data.size()));
    Bytes out;
    if (std::fclose(fp) == 0 && size > 0 && length == static_cast<size_t>(size)) {
        out.assign(buffer, buffer + length);
    }
    // After fclose the open_memstream buffer is the caller's, so it is freed whether or not it was
    // copied.
    std::free(buffer);
    return out;
}

Bytes PackLzss(const Bytes& data, LzssPacking packing) {
    return packing == LzssPacking::Literal ? PackLzssLiteral(data) : PackLzssEngine(data);
}

// The ring starts zeroed, with writing at index 1. Pair bytes 0x12, 0x35 give position 0x12 x 16 +
// 3 = 291 and length 5 + 2 = 7. A position of 0 is the end marker, and only that marker returns 1.
int UnpackLzss(const Bytes& data, Bytes* out) {
    out->clear();
    uint8_t ring[kRingSize] = {};
    uint32_t r = 1;
    size_t in = 0;
    while (in < data.size()) {
        uint8_t flags = data[in++];
        for (int bit = 0; bit < kItemsPerGroup; bit++) {
            if (flags & (1u << bit)) {
                // A literal flag with no byte left, or a pair cut short, returns 0 at once. Data
                // that runs out without an end marker returns 0 after the loop.
                if (in >= data.size()) {
                    return 0;
                }
                out->push_back(data[in]);
                ring[r] = data[in++];
                r = (r + 1) % kRingSize;
                continue;
            }
            if (in + 2 > data.size()) {
                return 0;
            }
            uint32_t pos = data[in] * 16u + (data[in + 1] >> 4);
            uint32_t len = (data[in + 1] & 15u) + 2;
            in += 2;
            if (pos == 0) {
                return 1;
            }
            // Bytes are copied one at a time through the ring, so a source that overlaps the write
            // position repeats the bytes just written.
            for (uint32_t k = 0; k < len; k++) {
                uint8_t c = ring[(pos + k) % kRingSize];
                out->push_back(c);
                ring[r] = c;
                r = (r + 1) % kRingSize;
            }
        }
    }
    return 0;
}

// All checks run before any byte is written, so on failure *out stays cleared. Streams are packed
// first because the directory needs their sizes ahead of the data.
int BuildQip(const std::vector<QipImageSource>& images, const QipOptions& options, Bytes* out,
             std::string* error) {
    out->clear();
    if (options.magic.size() != 4) {
        *error = "the magic must be 4 bytes";
        return 0;
    }
    bool eightBit = options.bpp == 8;
    std::vector<Bytes> streams;
    for (size_t n = 0; n < images.size(); n++) {
        const QipImageSource& image = images[n];
        std::string which = "image " + std::to_string(n + 1) + ": ";
        // A given stream is stored as it is, and the pixel size is not checked against width and
        // height.
        if (image.stream) {
            streams.push_back(*image.stream);
        } else {
            uint64_t expected = uint64_t{image.width} * image.height * (eightBit ? 1 : 3);
            if (image.pixels.size() != expected) {
                *error = which + "needs " + std::to_string(expected) + " pixel bytes, has " +
                         std::to_string(image.pixels.size());
                return 0;
            }
            streams.push_back(PackLzss(image.pixels, options.packing));
            if (streams.back().empty()) {
                *error = which + "packing failed";
                return 0;
            }
        }
        // The packed size has to fit the entry's u32 field.
        if (streams.back().size() > UINT32_MAX) {
            *error = which + "stream exceeds 4 GiB";
            return 0;
        }
        // An empty palette is allowed and becomes the grey ramp. Any other size but 1024 is
        // refused. For 24 bits the palette is ignored.
        if (eightBit && !image.palette.empty() && image.palette.size() != kQipPaletteSize) {
            *error = which + "a palette has 1024 bytes";
            return 0;
        }
    }
    PutText(*out, options.magic);
    // The overrides let a test store a count, sizes or packed sizes that disagree with the data
    // that follows.
    PutU16(*out, options.countOverride.value_or(static_cast<uint16_t>(images.size())));
    PutU16(*out, options.bpp);
    for (size_t n = 0; n < images.size(); n++) {
        const QipImageSource& image = images[n];
        PutU32(*out, image.widthOverride.value_or(image.width));
        PutU32(*out, image.heightOverride.value_or(image.height));
        PutU32(*out, image.x);
        PutU32(*out, image.y);
        PutU32(*out, image.keyed);
        PutU32(*out, image.packedSizeOverride.value_or(static_cast<uint32_t>(streams[n].size())));
    }
    for (size_t n = 0; n < images.size(); n++) {
        if (eightBit) {
            // For 8 bits, each image's palette comes just before its own stream.
            const Bytes& palette = images[n].palette.empty() ? GreyPalette() : images[n].palette;
            out->insert(out->end(), palette.begin(), palette.end());
        }
        out->insert(out->end(), streams[n].begin(), streams[n].end());
    }
    // A truncateTo at or beyond the file's size leaves the file whole.
    if (options.truncateTo && *options.truncateTo < out->size()) {
        out->resize(*options.truncateTo);
    }
    return 1;
}

// Errors go to stderr, and the caller only sees an empty result.
Bytes BuildQip(const std::vector<QipImageSource>& images, uint16_t bpp, LzssPacking packing) {
    QipOptions options;
    options.bpp = bpp;
    options.packing = packing;
    Bytes out;
    std::string error;
    if (!BuildQip(images, options, &out, &error)) {
        std::fprintf(stderr, "kit::BuildQip: %s\n", error.c_str());
        return {};
    }
    return out;
}

// Mask values are stored as 8-bit indices, and the empty palettes become grey ramps, so index v
// shows as shade v.
Bytes BuildMsk(const std::vector<QipImageSource>& masks, LzssPacking packing) {
    return BuildQip(masks, 8, packing);
}

// Each row is padded to whole bytes. With width 10, a row takes 2 bytes, and pixel x = 9 sets 0x80
// >> 1 = 0x40 in byte 1. Pixels past the end of pixels count as clear.
Bytes PackFilBits(uint32_t width, uint32_t height, const Bytes& pixels) {
    size_t rowBytes = (size_t{width} + 7) / 8;
    Bytes rows(rowBytes * height, 0);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            size_t i = size_t{y} * width + x;
            if (i < pixels.size() && pixels[i] != 0) {
                rows[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return rows;
}

// When options.stream is given, the rows are neither size-checked nor packed.
int BuildFil(uint32_t width, uint32_t height, const Bytes& rows, const FilOptions& options,
             Bytes* out, std::string* error) {
    out->clear();
    // Width 10 and height 3 need 2 x 3 = 6 bytes.
    uint64_t expected = (uint64_t{width} + 7) / 8 * height;
    if (!options.stream && rows.size() != expected) {
        *error = "bit rows need " + std::to_string(expected) + " bytes, have " +
                 std::to_string(rows.size());
        return 0;
    }
    Bytes stream = options.stream ? *options.stream : PackLzss(rows, options.packing);
    if (stream.empty()) {
        *error = "packing failed";
        return 0;
    }
    PutU32(*out, width);
    PutU32(*out, height);
    PutU32(*out, options.packedSizeOverride.value_or(static_cast<uint32_t>(stream.size())));
    out->insert(out->end(), stream.begin(), stream.end());
    return 1;
}

// The directory is bounds-checked first, then each image's palette and stream against the bytes
// left. Bytes after the last stream are ignored, and the streams are not unpacked.
int ParseQip(const Bytes& file, QipFileInfo* info, std::string* error) {
    *info = {};
    if (file.size() < kHeaderSize) {
        *error = "shorter than the 8-byte header";
        return 0;
    }
    info->magic.assign(file.begin(), file.begin() + 4);
    info->count = GetU16(file, 4);
    info->bpp = GetU16(file, 6);
    // The count is at most 65535, so pos stays below 8 + 24 x 65536 and cannot wrap.
    size_t pos = kHeaderSize + kEntrySize * info->count;
    if (pos > file.size()) {
        *error = "the directory of " + std::to_string(info->count) + " entries runs past the end";
        return 0;
    }
    for (uint32_t n = 0; n < info->count; n++) {
        size_t e = kHeaderSize + kEntrySize * n;
        QipImageSource image;
        image.width = GetU32(file, e);
        image.height = GetU32(file, e + 4);
        image.x = GetU32(file, e + 8);
        image.y = GetU32(file, e + 12);
        image.keyed = GetU32(file, e + 16);
        uint32_t packedSize = GetU32(file, e + 20);
        size_t paletteSize = info->bpp == 8 ? kQipPaletteSize : 0;
        // pos never exceeds file.size() here, so the subtraction does not wrap.
        if (paletteSize + packedSize > file.size() - pos) {
            *error = "image " + std::to_string(n + 1) + " runs past the end";
            return 0;
        }
        image.palette.assign(file.begin() + pos, file.begin() + pos + paletteSize);
        pos += paletteSize;
        image.stream = Bytes(file.begin() + pos, file.begin() + pos + packedSize);
        pos += packedSize;
        info->images.push_back(std::move(image));
    }
    return 1;
}

} // namespace kit
