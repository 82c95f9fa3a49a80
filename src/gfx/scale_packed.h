// The resampler's packed bilinear kernels for the standard 32-bit layout
// (blue, green, red bytes from the bottom; the fourth byte is not colour and
// is written 0): SSE2, and AVX2 where the processor has it. They give the
// pixels of the plain mix of ScaleSurface in both rounding modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>

// A zeroed array of 128-bit vectors: the kernels' weight tables and row
// buffers. (std::vector<__m128i> would hold them as well, but GCC warns that
// the vector type's alignment attribute is dropped from a template argument.)
class M128Array {
  public:
    M128Array() = default;
    explicit M128Array(size_t n) { Allocate(n); }
    // Replaces the contents with n zero vectors.
    void Allocate(size_t n) {
        items_.reset(new Item[n]());
        size_ = n;
    }
    __m128i* data() { return items_ ? &items_[0].v : nullptr; }
    const __m128i* data() const { return items_ ? &items_[0].v : nullptr; }
    size_t size() const { return size_; }
    __m128i& operator[](size_t i) { return items_[i].v; }
    const __m128i& operator[](size_t i) const { return items_[i].v; }

  private:
    struct Item {
        __m128i v;
    };
    std::unique_ptr<Item[]> items_;
    size_t size_ = 0;
};
#endif

// The bilinear filter's tables for one axis: per destination position the
// byte offsets of its two source pixels (or rows) and its weight in 14-bit
// fixed point, with the same fraction as a float for the rounding mix.
struct ScaleWeights {
    std::vector<int64_t> at0, at1;
    std::vector<uint32_t> weight;
    std::vector<float> frac;
};

// Draws the bilinear mix of single pixels (no blocks, no alpha plane, no
// key) of the standard 32-bit layout over a dw x dh destination from base,
// the source rectangle's first pixel (sw x sh pixels), with the column tables
// in bytes and the row tables in bytes of the source pitch; out is the first
// destination pixel, rows outPitch bytes apart; sse nonzero: the rounding
// mix, else the truncating one. 1 when drawn; 0, drawing nothing, when the
// source is one pixel wide or the build has no SSE2 (the caller's kernel
// draws it then).
int ScaleStandard32(const uint8_t* base, uint8_t* out, int64_t outPitch, int32_t dw, int32_t dh,
                    int32_t sw, int32_t sh, const ScaleWeights& cols, const ScaleWeights& rows,
                    int32_t sse);
