/*
 * Converts a rectangle of a planar image into a surface, one destination row at a time, packing
 * each pixel into the display format.
 */
#include "gfx/upload.h"

#include <cstring>

#include "gfx/display.h"
#include "gfx/gfx_blocks.h"

void ConvertPlanarRows(Surface* s, int32_t dstX, int32_t dstY, const uint8_t* planes,
                       int32_t imageWidth, int32_t imageHeight, int32_t col0, int32_t row0,
                       int32_t cols, int32_t rows, int32_t keyed) {
    const PixelFormatInfo& f = gDisplay.pixelFormat;
    size_t plane = size_t(imageWidth) * size_t(imageHeight);
    int32_t bytes = SurfaceBytesPerPixel(s);
    for (int32_t r = 0; r < rows; ++r) {
        // Offset of the row's first pixel in each plane. The green and red planes follow blue at
        // steps of one plane size.
        size_t at = size_t(row0 + r) * size_t(imageWidth) + size_t(col0);
        const uint8_t* blue = planes + at;
        const uint8_t* green = blue + plane;
        const uint8_t* red = green + plane;
        uint8_t* d = SurfacePixelAt(s, dstX, dstY + r);
        for (int32_t c = 0; c < cols; ++c, d += bytes) {
            // A skipped pixel leaves the destination pixel as it was.
            if (keyed && blue[c] == 0 && green[c] == 255 && red[c] == 0) {
                continue;
            }
            uint32_t p = ConvertRgbToPixel(f, red[c], green[c], blue[c]);
            // Only the low bytes of the converted value are stored, which hold the pixel on a
            // little-endian machine.
            memcpy(d, &p, size_t(bytes));
        }
    }
}
