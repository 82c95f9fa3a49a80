#include "gfx/scale_point.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kByte = 0xFF;

// The pixel at column x of row to pixel i of out: its non-colour bits
// cleared by keep. 3-byte pixels from before the row's last sampled column
// (lastX) are loaded as 4 bytes (the fourth is the next pixel's, dropped), and
// every one but the row's last (dw pixels) is stored as 4 bytes, the extra
// byte being the next pixel's first, which that pixel then writes.
template <int Bytes>
inline void CopyPoint(uint8_t* out, int32_t i, const uint8_t* row, int32_t x, uint32_t keep,
                      int32_t lastX, int32_t dw) {
    const uint8_t* at = row + size_t(x) * Bytes;
    uint8_t* to = out + size_t(i) * Bytes;
    if (Bytes == 4) {
        uint32_t v;
        memcpy(&v, at, 4);
        v &= keep;
        memcpy(to, &v, 4);
    } else if (Bytes == 2) {
        uint16_t v;
        memcpy(&v, at, 2);
        v = uint16_t(v & keep);
        memcpy(to, &v, 2);
    } else {
        uint32_t v = 0;
        if (x < lastX) {
            memcpy(&v, at, 4);
        } else {
            memcpy(&v, at, 3);
        }
        v &= keep;
        if (i + 1 < dw) {
            memcpy(to, &v, 4);
        } else {
            memcpy(to, &v, 3);
        }
    }
}

// One destination row: pixel i is the source pixel at column xs[i] of row
// (CopyPoint), and with Alpha its alpha byte is alphaRow[xs[i]], eight bytes
// gathered into one store.
template <int Bytes, int Alpha>
void PointRow(uint8_t* out, const uint8_t* row, uint8_t* outAlpha, const uint8_t* alphaRow,
              const int32_t* xs, int32_t dw, uint32_t keep, int32_t lastX) {
    int32_t i = 0;
    if (Alpha) {
        constexpr int32_t kGroup = 8;
        for (; i + kGroup <= dw; i += kGroup) {
            uint64_t bytes = 0;
            for (int32_t k = 0; k < kGroup; ++k) {
                const int32_t x = xs[i + k];
                CopyPoint<Bytes>(out, i + k, row, x, keep, lastX, dw);
                const int32_t slot =
                    std::endian::native == std::endian::little ? k : kGroup - 1 - k;
                bytes |= uint64_t(alphaRow[x]) << (8 * slot);
            }
            // Each pixel's byte at its own address, whatever the byte order.
            memcpy(outAlpha + i, &bytes, kGroup);
        }
    }
    for (; i < dw; ++i) {
        const int32_t x = xs[i];
        CopyPoint<Bytes>(out, i, row, x, keep, lastX, dw);
        if (Alpha) {
            outAlpha[i] = alphaRow[x];
        }
    }
}

using PointRowFn = void (*)(uint8_t*, const uint8_t*, uint8_t*, const uint8_t*, const int32_t*,
                            int32_t, uint32_t, int32_t);

} // namespace

int ScalePointSamples(const PointSource& src, const PointTarget& dst, const int32_t* xs, int32_t dw,
                      const int32_t* ys, int32_t dh, const ScaleLayout& layout) {
    // The per-pixel loop splits a pixel into byte channels and joins them
    // again: the same as keeping the bits of the colour fields, when no
    // field is wider than a byte.
    uint32_t keep = 0;
    for (int c = 0; c < 3; ++c) {
        if ((layout.mask[c] >> layout.shift[c]) > kByte) {
            return 0;
        }
        keep |= layout.mask[c];
    }
    const int32_t bytes = layout.bytes;
    if (bytes < 2 || bytes > 4) {
        return 0;
    }
    if (dw <= 0 || dh <= 0) {
        return 1;
    }
    int32_t lastX = 0;
    for (int32_t i = 0; i < dw; ++i) {
        lastX = std::max(lastX, xs[i]);
    }
    // [bytes - 2][alpha]
    static const PointRowFn kernels[3][2] = {{PointRow<2, 0>, PointRow<2, 1>},
                                             {PointRow<3, 0>, PointRow<3, 1>},
                                             {PointRow<4, 0>, PointRow<4, 1>}};
    const PointRowFn kernel = kernels[bytes - 2][src.alpha ? 1 : 0];
    const size_t rowBytes = size_t(dw) * size_t(bytes);
    for (int32_t j = 0; j < dh; ++j) {
        uint8_t* out = dst.out + dst.pitch * j;
        uint8_t* outAlpha = src.alpha ? dst.alpha + dst.alphaStride * j : nullptr;
        if (j > 0 && ys[j] == ys[j - 1]) {
            // The same source row as the row above: copy what was drawn.
            memcpy(out, out - dst.pitch, rowBytes);
            if (outAlpha) {
                memcpy(outAlpha, outAlpha - dst.alphaStride, size_t(dw));
            }
            continue;
        }
        const uint8_t* alphaRow = src.alpha ? src.alpha + src.alphaStride * ys[j] : nullptr;
        kernel(out, src.base + src.pitch * ys[j], outAlpha, alphaRow, xs, dw, keep, lastX);
    }
    return 1;
}
