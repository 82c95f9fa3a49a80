// The resampler's packed bilinear kernels for the standard 32-bit layout
// (blue, green, red bytes from the bottom; the fourth byte is not colour and
// is written 0): SSE2, and AVX2 where the processor has it. They give the
// pixels of the plain mix of ScaleSurface in both rounding modes.
#pragma once

#include <cstdint>
#include <vector>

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
