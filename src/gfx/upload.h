// Conversion of planar images (blue, green, red planes) into a surface.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

// Converts the part (col0, row0, cols x rows) of a planar image of
// imageWidth x imageHeight into surface s at (dstX, dstY), with the display's
// pixel format. With keyed, pure green pixels (blue 0, green 255, red 0) are
// left out. The caller keeps both rectangles inside their images.
void ConvertPlanarRows(Surface* s, int32_t dstX, int32_t dstY, const uint8_t* planes,
                       int32_t imageWidth, int32_t imageHeight, int32_t col0, int32_t row0,
                       int32_t cols, int32_t rows, int32_t keyed);
