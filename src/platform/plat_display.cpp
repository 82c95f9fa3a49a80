// The display's common part: pixel formats by depth, size checks, the
// conversion every backend shows and keeps, and the PNG writer.
#include "platform/plat_backend.h"
#include "platform/plat_display.h"
#include "platform/plat_stderr.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr int32_t kMaxDisplaySide = 16384;

// Shared state of the open, close, present and convert functions below, kept in the single
// instance gDisp.
struct DisplayCommon {
    // 1 from a successful PlatOpenDisplay until PlatCloseDisplay; while 0, every present returns 0
    // without reaching the backend.
    int open;
    int32_t width, height;
    PlatPixelFormat format;
    // 16-bit pixel -> 0x00RRGGBB, built for the format in tableFormat.
    std::vector<uint32_t> table16;
    // Compared bytewise with the asked format so that the table is rebuilt only when the format
    // changes.
    PlatPixelFormat tableFormat;
    // TESSIVON_CHECK_QUIET: -1 not read yet, else 0 or 1; the last presented
    // picture, rows packed (empty: none since the display opened).
    int check;
    std::vector<uint8_t> checkShown;
};
// Starts closed, with check at -1 so that the first present reads TESSIVON_CHECK_QUIET.
DisplayCommon gDisp{0, 0, 0, {}, {}, {}, -1, {}};

// Reads the variable once and caches the answer in gDisp.check. Unset or "0" turns the check off;
// any other non-empty value, such as "1" or "yes", turns it on.
int IsPresentCheckOn() {
    if (gDisp.check < 0) {
        const char* v = getenv("TESSIVON_CHECK_QUIET");
        gDisp.check = v != nullptr && v[0] != 0 && strcmp(v, "0") != 0 ? 1 : 0;
    }
    return gDisp.check;
}

// The check of a present: rows top to bottom may differ from the picture
// presented last, no other; a row that does aborts, named. Then keeps the
// new picture.
void CheckPresentRows(const uint8_t* pixels, int32_t pitch, int32_t top, int32_t bottom,
                      const char* how) {
    // Packed bytes per row: width times bytes per pixel, e.g. 640 wide at 16 bpp gives 1280. The
    // caller's pitch may be larger, so the comparison and the copy move row bytes, not pitch
    // bytes.
    size_t row = size_t(gDisp.width) * size_t(gDisp.format.bitsPerPixel / 8);
    // Compares only when a kept picture of the current size exists. After an open or
    // PlatRereadPresentCheck has cleared it, the first present compares nothing and only keeps its
    // picture.
    if (gDisp.checkShown.size() == row * size_t(gDisp.height)) {
        for (int32_t y = 0; y < gDisp.height; ++y) {
            // Rows in the band [top, bottom) may differ. A whole-picture present passes 0..height,
            // so nothing is compared; an unchanged present passes 0..0, so every row is.
            if (y >= top && y < bottom) {
                continue;
            }
            if (memcmp(gDisp.checkShown.data() + row * size_t(y), pixels + size_t(y) * pitch,
                       row) != 0) {
                PlatPrintErr(
                    "tessivon: TESSIVON_CHECK_QUIET: a present %s (rows %d to %d), but row "
                    "%d differs from the picture presented last\n",
                    how, int(top), int(bottom), int(y));
                abort();
            }
        }
    }
    // The copy is kept packed, without the caller's pitch padding, so its size is exactly row
    // times height.
    gDisp.checkShown.resize(row * size_t(gDisp.height));
    for (int32_t y = 0; y < gDisp.height; ++y) {
        memcpy(gDisp.checkShown.data() + row * size_t(y), pixels + size_t(y) * pitch, row);
    }
}

// __builtin_ctz is undefined for 0, so an empty mask gives a shift of 0.
int TrailingZeros(uint32_t m) {
    return m ? __builtin_ctz(m) : 0;
}

// Widens a field of the given width (1..8 bits) to 8 bits by repeating its
// top bits below it.
uint32_t Widen(uint32_t v, int bits) {
    if (bits <= 0) {
        return 0;
    }
    if (bits >= 8) {
        return v & 0xFF;
    }
    uint32_t out = v << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits) {
        out |= out >> bits;
    }
    return out & 0xFF;
}

// Masks the field, shifts it down to bit 0 and widens it by its bit count, e.g. green 0x07E0 gives
// shift 5 and 6 bits. This assumes the mask's bits are contiguous.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    int shift = TrailingZeros(mask);
    int bits = __builtin_popcount(mask);
    return Widen((pixel & mask) >> shift, bits);
}

// Fills all 65536 entries only when the table is empty or was built for another format. The plain
// conversion and the packed kernels' tail pixels both read it.
const std::vector<uint32_t>& Table16(const PlatPixelFormat& f) {
    if (gDisp.table16.empty() || memcmp(&gDisp.tableFormat, &f, sizeof f) != 0) {
        gDisp.table16.resize(65536);
        for (uint32_t p = 0; p < 65536; ++p) {
            gDisp.table16[p] =
                Channel(p, f.redMask) << 16 | Channel(p, f.greenMask) << 8 | Channel(p, f.blueMask);
        }
        gDisp.tableFormat = f;
    }
    return gDisp.table16;
}

// The file and libpng handles of one PNG write, destroyed and closed together at the end of
// PlatWritePng.
struct PngFile {
    FILE* fp;
    png_structp png;
    png_infop info;
};

} // namespace

// Each side is checked against 1..kMaxDisplaySide before any depth is looked at.
int PlatOpenDisplay(int32_t width, int32_t height, int32_t bitsPerPixel, PlatPixelFormat* format) {
    if (width <= 0 || height <= 0 || width > kMaxDisplaySide || height > kMaxDisplaySide) {
        return 0;
    }
    // For 24 and 32 bpp the masks describe the bytes B, G, R read as a little-endian word.
    PlatPixelFormat f{bitsPerPixel, 0xFF0000, 0xFF00, 0xFF};
    if (bitsPerPixel == 16) {
        // At 16 bpp the backend decides between 5-5-5 and 5-6-5.
        if (PlatDisplay().Is555()) {
            f = {16, 0x7C00, 0x03E0, 0x001F};
        } else {
            f = {16, 0xF800, 0x07E0, 0x001F};
        }
    } else if (bitsPerPixel != 24 && bitsPerPixel != 32) {
        return 0;
    }
    // The old display is closed before the backend opens the new one. If that open fails, the
    // display stays closed and gDisp keeps its old size.
    PlatCloseDisplay();
    if (!PlatDisplay().Open(width, height, f)) {
        return 0;
    }
    if (f.bitsPerPixel == 16) {
        // Builds the 16-bit table now, so that the first present does not pay for it.
        Table16(f);
    }
    gDisp.open = 1;
    // The kept picture may have the old size, so it is dropped and the next present compares
    // nothing.
    gDisp.checkShown.clear();
    gDisp.width = width;
    gDisp.height = height;
    gDisp.format = f;
    *format = f;
    return 1;
}

void PlatCloseDisplay() {
    if (gDisp.open) {
        PlatDisplay().Close();
    }
    // Cleared even when nothing was open; the kept check picture stays until the next open clears
    // it.
    gDisp.open = 0;
}

int PlatPresentFrame(const uint8_t* pixels, int32_t pitch) {
    if (!gDisp.open || !pixels) {
        return 0;
    }
    // The check runs before the backend sees the picture, so a mismatch aborts before it can be
    // shown.
    if (IsPresentCheckOn()) {
        CheckPresentRows(pixels, pitch, 0, gDisp.height, "of the whole picture");
    }
    return PlatDisplay().Present(pixels, pitch);
}

int PlatPresentUnchanged(const uint8_t* pixels, int32_t pitch) {
    if (!gDisp.open || !pixels) {
        return 0;
    }
    if (IsPresentCheckOn()) {
        CheckPresentRows(pixels, pitch, 0, 0, "was told the picture is unchanged");
    }
    return PlatDisplay().PresentUnchanged(pixels, pitch);
}

int PlatPresentRows(const uint8_t* pixels, int32_t pitch, int32_t top, int32_t bottom) {
    if (!gDisp.open || !pixels) {
        return 0;
    }
    // Clamps the band to the picture. For example, top -5 and bottom 9999 on a 480-row picture
    // give 0..480, and a bottom below top becomes top, giving an empty band.
    top = top < 0 ? 0 : (top > gDisp.height ? gDisp.height : top);
    bottom = bottom < top ? top : (bottom > gDisp.height ? gDisp.height : bottom);
    if (IsPresentCheckOn()) {
        CheckPresentRows(pixels, pitch, top, bottom, "was told which rows changed");
    }
    return PlatDisplay().PresentRows(pixels, pitch, top, bottom);
}

void PlatRereadPresentCheck() {
    gDisp.check = -1;
    gDisp.checkShown.clear();
}

void PlatConvertToXrgbPlain(const PlatPixelFormat& format, const uint8_t* src, int32_t srcPitch,
                            int32_t width, int32_t height, uint32_t* dst, int32_t dstPitch) {
    // Pitches are in bytes, so each row's address is computed on a byte pointer.
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    switch (format.bitsPerPixel) {
    case 32:
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* s = src + size_t(y) * srcPitch;
            uint32_t* d = reinterpret_cast<uint32_t*>(out + size_t(y) * dstPitch);
            for (int32_t x = 0; x < width; ++x) {
                uint32_t p;
                memcpy(&p, s + 4 * x, 4);
                // The masks are not consulted at 24 and 32 bpp: the X byte is dropped and B, G, R
                // are already in place.
                d[x] = p & 0xFFFFFF;
            }
        }
        break;
    case 24:
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* s = src + size_t(y) * srcPitch;
            uint32_t* d = reinterpret_cast<uint32_t*>(out + size_t(y) * dstPitch);
            for (int32_t x = 0; x < width; ++x, s += 3) {
                d[x] = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
            }
        }
        break;
    case 16: {
        const uint32_t* table = Table16(format).data();
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* s = src + size_t(y) * srcPitch;
            uint32_t* d = reinterpret_cast<uint32_t*>(out + size_t(y) * dstPitch);
            for (int32_t x = 0; x < width; ++x) {
                uint16_t p;
                memcpy(&p, s + 2 * x, 2);
                d[x] = table[p];
            }
        }
        break;
    }
    // A depth other than 16, 24 or 32 gives black rows of width words.
    default:
        for (int32_t y = 0; y < height; ++y) {
            memset(out + size_t(y) * dstPitch, 0, size_t(width) * 4);
        }
        break;
    }
}

namespace {

#define CONVERT_SSSE3 __attribute__((target("ssse3")))
#define CONVERT_AVX2 __attribute__((target("avx2")))

// The packed kernels in use: the best the CPU has (asked once), or less when
// a test limits them.
struct ConvertKernels {
    int32_t best;  // -1 until the CPU is asked
    int32_t level; // kConvertSse2 .. kConvertAvx2
};
ConvertKernels gConvert{-1, -1};

// The levels are ordered so that the >= tests in PlatConvertToXrgb pick the highest allowed
// kernel.
constexpr int32_t kConvertSse2 = 0, kConvertSsse3 = 1, kConvertAvx2 = 2;

// The first call asks the CPU and sets level to best. Later calls return level as
// PlatLimitConvertKernels left it.
int32_t ConvertLevel() {
    if (gConvert.best < 0) {
        __builtin_cpu_init();
        gConvert.best = __builtin_cpu_supports("avx2")    ? kConvertAvx2
                        : __builtin_cpu_supports("ssse3") ? kConvertSsse3
                                                          : kConvertSse2;
        gConvert.level = gConvert.best;
    }
    return gConvert.level;
}

// How a 16-bit format's fields become 8-bit channels: the field, masked in
// place, times its multiplier keeps in the high half of the product the field
// with its top bits repeated below it (blue is first moved to the top).
struct Widen16 {
    uint16_t redMask, redMul, greenMask, greenMul;
};
// Worked value: red 16 at 5-6-5 is (16 << 11) * 264 >> 16 = 132, the same as Widen gives. Green 63
// in place, (63 << 5) * 8320 >> 16, gives 255.
constexpr uint16_t kBlueAtTopMul = 264;                  // (b << 11) * 264 >> 16 == b * 33 >> 2
constexpr Widen16 kWiden565{0xF800, 264, 0x07E0, 8320};  // g * 65 >> 4
constexpr Widen16 kWiden555{0x7C00, 528, 0x03E0, 16896}; // r, g * 33 >> 2

// 32 bpp: the X byte cleared, four pixels at a time.
void ConvertRow32(const uint8_t* s, uint32_t* d, int32_t width) {
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    // Sixteen pixels in four loads per pass, then four at a time, then the scalar tail.
    for (; x + 16 <= width; x += 16) {
        auto* from = reinterpret_cast<const __m128i*>(s + 4 * x);
        auto* to = reinterpret_cast<__m128i*>(d + x);
        __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1);
        __m128i c = _mm_loadu_si128(from + 2), e = _mm_loadu_si128(from + 3);
        _mm_storeu_si128(to, _mm_and_si128(a, keep));
        _mm_storeu_si128(to + 1, _mm_and_si128(b, keep));
        _mm_storeu_si128(to + 2, _mm_and_si128(c, keep));
        _mm_storeu_si128(to + 3, _mm_and_si128(e, keep));
    }
    for (; x + 4 <= width; x += 4) {
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(d + x),
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x)), keep));
    }
#endif
    for (; x < width; ++x) {
        uint32_t p;
        memcpy(&p, s + 4 * x, 4);
        d[x] = p & 0xFFFFFF;
    }
}

// 24 bpp: four pixels (twelve bytes) from three words.
void ConvertRow24(const uint8_t* s, uint32_t* d, int32_t width) {
    int32_t x = 0;
    for (; x + 4 <= width; x += 4, s += 12) {
        uint32_t w0, w1, w2;
        memcpy(&w0, s, 4);
        memcpy(&w1, s + 4, 4);
        memcpy(&w2, s + 8, 4);
        d[x] = w0 & 0xFFFFFF;
        // On little-endian words, w0 holds B0 G0 R0 B1 and w1 holds G1 R1 B2 G2, so pixel 1 is
        // w0's top byte joined to w1's low two bytes.
        d[x + 1] = (w0 >> 24 | w1 << 8) & 0xFFFFFF;
        d[x + 2] = (w1 >> 16 | w2 << 16) & 0xFFFFFF;
        d[x + 3] = w2 >> 8;
    }
    for (; x < width; ++x, s += 3) {
        d[x] = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
    }
}

// 16 bpp: eight pixels at a time through the multipliers of w; the rest
// through the table.
void ConvertRow16(const uint8_t* s, uint32_t* d, int32_t width, const Widen16& w,
                  const uint32_t* table) {
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i redMask = _mm_set1_epi16(int16_t(w.redMask));
    const __m128i greenMask = _mm_set1_epi16(int16_t(w.greenMask));
    const __m128i redMul = _mm_set1_epi16(int16_t(w.redMul));
    const __m128i greenMul = _mm_set1_epi16(int16_t(w.greenMul));
    const __m128i blueMul = _mm_set1_epi16(int16_t(kBlueAtTopMul));
    for (; x + 8 <= width; x += 8) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x));
        // _mm_mulhi_epu16 keeps the high 16 bits of each product, which is the widened 8-bit
        // channel.
        __m128i r = _mm_mulhi_epu16(_mm_and_si128(p, redMask), redMul);
        __m128i g = _mm_mulhi_epu16(_mm_and_si128(p, greenMask), greenMul);
        // Shifting left by 11 drops red and green and puts blue at the top, where kBlueAtTopMul
        // expects it.
        __m128i b = _mm_mulhi_epu16(_mm_slli_epi16(p, 11), blueMul);
        // Each word becomes G << 8 | B. Interleaving with r then gives 32-bit words R << 16 | G <<
        // 8 | B with a zero top byte, since r never exceeds 255.
        __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_unpacklo_epi16(bg, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 4), _mm_unpackhi_epi16(bg, r));
    }
#endif
    for (; x < width; ++x) {
        uint16_t p;
        memcpy(&p, s + 2 * x, 2);
        d[x] = table[p];
    }
}

#if defined(__SSE2__)
// The same, sixteen pixels at a time. The quarters are reordered first so that
// the in-lane unpacks give the words in pixel order.
CONVERT_AVX2 void ConvertRow16Avx2(const uint8_t* s, uint32_t* d, int32_t width, const Widen16& w,
                                   const uint32_t* table) {
    const __m256i redMask = _mm256_set1_epi16(int16_t(w.redMask));
    const __m256i greenMask = _mm256_set1_epi16(int16_t(w.greenMask));
    const __m256i redMul = _mm256_set1_epi16(int16_t(w.redMul));
    const __m256i greenMul = _mm256_set1_epi16(int16_t(w.greenMul));
    const __m256i blueMul = _mm256_set1_epi16(int16_t(kBlueAtTopMul));
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * x));
        // Quarters 0,2,1,3: lane 0 holds pixels 0-3 and 8-11, lane 1 holds 4-7 and 12-15. The low
        // unpack thus writes pixels 0-7 and the high unpack writes 8-15.
        p = _mm256_permute4x64_epi64(p, _MM_SHUFFLE(3, 1, 2, 0));
        __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(p, redMask), redMul);
        __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(p, greenMask), greenMul);
        __m256i b = _mm256_mulhi_epu16(_mm256_slli_epi16(p, 11), blueMul);
        __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_unpacklo_epi16(bg, r));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x + 8), _mm256_unpackhi_epi16(bg, r));
    }
    // Fewer than 16 pixels remain; they go through the SSE2 routine and its table tail.
    ConvertRow16(s + 2 * x, d + x, width - x, w, table);
}

// 24 bpp: sixteen pixels (48 bytes, three loads) at a time, each group of
// four spread into words by a byte shuffle that zeroes the top byte.
CONVERT_SSSE3 void ConvertRow24Ssse3(const uint8_t* s, uint32_t* d, int32_t width) {
    // Each three-byte group becomes a word; -1 makes the shuffle write a zero top byte.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        auto* from = reinterpret_cast<const __m128i*>(s + 3 * x);
        auto* to = reinterpret_cast<__m128i*>(d + x);
        __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1);
        __m128i c = _mm_loadu_si128(from + 2);
        _mm_storeu_si128(to, _mm_shuffle_epi8(a, spread));
        // alignr(b, a, 12) takes byte 12 of the row onward, where pixel 4 starts. alignr(c, b, 8)
        // starts at byte 24 (pixel 8), and c shifted by 4 starts at byte 36 (pixel 12).
        _mm_storeu_si128(to + 1, _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread));
        _mm_storeu_si128(to + 2, _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread));
        _mm_storeu_si128(to + 3, _mm_shuffle_epi8(_mm_srli_si128(c, 4), spread));
    }
    // The remaining fewer-than-16 pixels go through the word-based routine.
    ConvertRow24(s + 3 * x, d + x, width - x);
}

// The same with AVX2, eight pixels at a time: each lane takes twelve bytes
// from its own 16-byte load (the second reads four bytes past the eight
// pixels, so the loop stops while those are still in the row).
CONVERT_AVX2 void ConvertRow24Avx2(const uint8_t* s, uint32_t* d, int32_t width) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int32_t x = 0;
    // The second load ends at byte 3x + 28, which must lie within the row's 3 * width bytes. For
    // example, width 8 runs no pass, while width 10 runs one. The products are in 64 bits so that
    // they cannot overflow.
    for (; 3 * int64_t(x) + 28 <= 3 * int64_t(width); x += 8) {
        const uint8_t* from = s + 3 * x;
        __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 12));
        __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_shuffle_epi8(both, spread));
    }
    // The rest goes to the SSSE3 kernel, which passes its own rest to ConvertRow24.
    ConvertRow24Ssse3(s + 3 * x, d + x, width - x);
}
#endif

} // namespace

void PlatConvertToXrgb(const PlatPixelFormat& format, const uint8_t* src, int32_t srcPitch,
                       int32_t width, int32_t height, uint32_t* dst, int32_t dstPitch) {
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    // The packed 16-bit kernels know only these two exact formats; any other 16-bit masks take the
    // plain path.
    const PlatPixelFormat f565{16, 0xF800, 0x07E0, 0x001F}, f555{16, 0x7C00, 0x03E0, 0x001F};
    int is565 = format.bitsPerPixel == 16 && memcmp(&format, &f565, sizeof format) == 0;
    int is555 = format.bitsPerPixel == 16 && memcmp(&format, &f555, sizeof format) == 0;
    if (format.bitsPerPixel != 32 && format.bitsPerPixel != 24 && !is565 && !is555) {
        PlatConvertToXrgbPlain(format, src, srcPitch, width, height, dst, dstPitch);
        return;
    }
    // At 16 bpp, every kernel converts its leftover pixels through the table.
    const uint32_t* table = format.bitsPerPixel == 16 ? Table16(format).data() : nullptr;
    // At 24 and 32 bpp, widen is chosen but never read.
    const Widen16& widen = is565 ? kWiden565 : kWiden555;
    int32_t level = ConvertLevel();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + size_t(y) * srcPitch;
        uint32_t* d = reinterpret_cast<uint32_t*>(out + size_t(y) * dstPitch);
        if (format.bitsPerPixel == 32) {
            // The 32 bpp kernel uses only SSE2, so it does not depend on the level.
            ConvertRow32(s, d, width);
        }
#if defined(__SSE2__)
        else if (format.bitsPerPixel == 24 && level >= kConvertAvx2) {
            ConvertRow24Avx2(s, d, width);
        } else if (format.bitsPerPixel == 24 && level >= kConvertSsse3) {
            ConvertRow24Ssse3(s, d, width);
        } else if (format.bitsPerPixel == 16 && level >= kConvertAvx2) {
            ConvertRow16Avx2(s, d, width, widen, table);
        }
#endif
        else if (format.bitsPerPixel == 24) {
            ConvertRow24(s, d, width);
        } else {
            ConvertRow16(s, d, width, widen, table);
        }
    }
}

// The comma expression asks the CPU first, so best is valid. For example, with a best of 2, level
// 1 gives 1, and levels 5 or -1 give 2.
int32_t PlatLimitConvertKernels(int32_t level) {
    int32_t best = (ConvertLevel(), gConvert.best);
    gConvert.level = level < 0 || level > best ? best : level;
    return gConvert.level;
}

int PlatWritePng(const char* path, const uint8_t* rgb, int32_t width, int32_t height) {
    if (!path || !rgb || width <= 0 || height <= 0) {
        return 0;
    }
    // Written under a temporary name and renamed, so a reader never sees half a file.
    std::string tmp = std::string(path) + ".part";
    // The handles start null, so a failed libpng setup still reaches the common cleanup below.
    PngFile f{fopen(tmp.c_str(), "wb"), nullptr, nullptr};
    if (!f.fp) {
        return 0;
    }
    f.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    f.info = f.png ? png_create_info_struct(f.png) : nullptr;
    volatile int ok = 0; // set after the setjmp, read after a longjmp
    // A libpng error longjmps back here with setjmp returning nonzero, which skips the write and
    // leaves ok at 0.
    if (f.png && f.info && setjmp(png_jmpbuf(f.png)) == 0) {
        png_init_io(f.png, f.fp);
        png_set_IHDR(f.png, f.info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(f.png, f.info);
        for (int32_t y = 0; y < height; ++y) {
            // The rows are tightly packed, width * 3 bytes apart.
            png_write_row(f.png, const_cast<png_bytep>(rgb + size_t(y) * width * 3));
        }
        png_write_end(f.png, nullptr);
        ok = 1;
    }
    png_destroy_write_struct(&f.png, &f.info);
    // A failed close, which can mean unwritten buffered bytes, counts as a failed write.
    if (fclose(f.fp) != 0) {
        ok = 0;
    }
    if (ok && rename(tmp.c_str(), path) != 0) {
        ok = 0;
    }
    // On any failure the partial file is removed and the file at path is left as it was.
    if (!ok) {
        remove(tmp.c_str());
    }
    return ok;
}

// Whether a picture exists to dump is left to the backend.
int PlatDumpDisplay(const char* path) {
    return PlatDisplay().Dump(path);
}
