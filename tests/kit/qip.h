// Writers of the image files ("QIPF": 8-bit palette images and 24-bit images
// of three planes), the .msk masks (8-bit image files whose indices are mask
// values) and the .fil bit masks, and the LZSS streams inside them.
//
// Image file: "QIPF", count (u16), bpp (u16), count 24-byte entries {width,
// height, x, y, keyed, packedSize}, then per image (1024-byte palette for
// 8 bits) and its LZSS stream. Bit mask: width, height, packedSize (u32 each)
// and the stream of height rows of (width + 7) / 8 bytes, bit 7 leftmost.
#pragma once
#include "kit/kit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kit {

enum class LzssPacking {
    Engine,  // the engine's own encoder (CompressLzss)
    Literal, // the kit's stored stream: every byte a literal, then the end marker
};

// The kit's literal-only stream: groups of a 0xFF flag byte and eight bytes,
// the last group holding the end pair (00 00) after the remaining literals.
Bytes PackLzssLiteral(const Bytes& data);
// The engine's encoder, run into a stream in memory. Empty on failure (no memory).
Bytes PackLzssEngine(const Bytes& data);
Bytes PackLzss(const Bytes& data, LzssPacking packing);

constexpr uint32_t kQipPaletteSize = 1024;

struct QipImageSource {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t keyed = 0;
    // 8 bits: width x height palette indices (or mask values); 24 bits: the
    // blue, the green and the red plane, width x height bytes each.
    Bytes pixels;
    // 8 bits: 256 entries {blue, green, red, reserved}; empty gives a grey
    // ramp (entry v = v, v, v, 0).
    Bytes palette;
    // Damage knobs: a stream stored instead of the packed pixels, and values
    // stored in the entry instead of the real ones.
    std::optional<Bytes> stream = std::nullopt;
    std::optional<uint32_t> widthOverride = std::nullopt;
    std::optional<uint32_t> heightOverride = std::nullopt;
    std::optional<uint32_t> packedSizeOverride = std::nullopt;
};

struct QipOptions {
    uint16_t bpp = 24; // 8 or 24 (any other value is written as given)
    LzssPacking packing = LzssPacking::Engine;
    std::string magic = "QIPF";            // 4 bytes
    std::optional<uint16_t> countOverride; // stored count
    std::optional<size_t> truncateTo;      // cut the finished file to this many bytes
};

// Builds an image file. 1, or 0 with *error set when a pixel array or palette
// has the wrong size for its image, the magic is not 4 bytes or a stream would
// exceed 4 GiB.
int BuildQip(const std::vector<QipImageSource>& images, const QipOptions& options, Bytes* out,
             std::string* error);
// Convenience: builds with the given bpp and packing; empty on failure.
Bytes BuildQip(const std::vector<QipImageSource>& images, uint16_t bpp,
               LzssPacking packing = LzssPacking::Engine);
// A mask file: an 8-bit image file of mask values (palettes: grey ramps).
Bytes BuildMsk(const std::vector<QipImageSource>& masks, LzssPacking packing = LzssPacking::Engine);

// The bit rows of a .fil mask from one byte per pixel (nonzero: set).
Bytes PackFilBits(uint32_t width, uint32_t height, const Bytes& pixels);
struct FilOptions {
    LzssPacking packing = LzssPacking::Engine;
    std::optional<uint32_t> packedSizeOverride;
    std::optional<Bytes> stream; // stored instead of the packed rows
};
// A .fil file from its bit rows (height x ((width + 7) / 8) bytes). 1, or 0
// with *error set when the rows have the wrong size.
int BuildFil(uint32_t width, uint32_t height, const Bytes& rows, const FilOptions& options,
             Bytes* out, std::string* error);

// The kit's own reading of an image file, for tests of the writer and the
// tool: the header and directory, and each image's palette and stream. 1, or
// 0 with *error set when the file is short or inconsistent.
struct QipFileInfo {
    std::string magic;
    uint16_t count = 0;
    uint16_t bpp = 0;
    std::vector<QipImageSource> images; // with palette and stream, pixels empty
};
int ParseQip(const Bytes& file, QipFileInfo* info, std::string* error);
// The kit's own decoder (bounded): 1 when the stream ends with its end marker
// inside data, with the output in *out.
int UnpackLzss(const Bytes& data, Bytes* out);

} // namespace kit
