// The resampler's row kernels for unfiltered point samples: each destination
// pixel is one source pixel, read through the source column of each
// destination column, with a copy per pixel width (2, 3 or 4 bytes), the
// alpha byte in the same pass, and a whole-row copy
// where a destination row samples the same source row as the one above it.
#pragma once

#include <cstdint>

#include "gfx/scale.h"

// Where the point samples come from: base is the source rectangle's first
// pixel, rows pitch bytes apart; alpha (or null) its first alpha byte, rows
// alphaStride apart.
struct PointSource {
    const uint8_t* base;
    int64_t pitch;
    const uint8_t* alpha;
    int64_t alphaStride;
};

// Where they go: out is the destination rectangle's first pixel, rows pitch
// bytes apart; alpha (given when the source has one) its first alpha byte,
// rows alphaStride apart.
struct PointTarget {
    uint8_t* out;
    int64_t pitch;
    uint8_t* alpha;
    int64_t alphaStride;
};

// Draws a dw x dh destination where pixel (i, j) is the source pixel at
// column xs[i] and row ys[j] (each inside the source rectangle) with its
// bits outside the layout's colour fields cleared, and its alpha byte when
// the source has a plane: the pixels and bytes of the resampler's per-pixel
// loop. The source must not share memory with the destination. 1 when drawn;
// 0, drawing nothing, when a colour field of the layout is wider than a byte
// (the per-pixel loop draws it then).
int ScalePointSamples(const PointSource& src, const PointTarget& dst, const int32_t* xs, int32_t dw,
                      const int32_t* ys, int32_t dh, const ScaleLayout& layout);
