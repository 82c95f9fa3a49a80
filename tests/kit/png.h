// PNG files for the kit: reading pictures to turn into image files, masks and
// bit masks, and writing decoded pictures for inspection (libpng).
#pragma once
#include "kit/kit.h"
#include "kit/qip.h"

#include <cstdint>
#include <string>

namespace kit {

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false; // the file had an alpha channel or a transparency chunk
    Bytes rgba;            // width x height x 4 bytes: red, green, blue, alpha
};

// Reads any PNG (grey, palette, 16-bit, with or without alpha) as 8-bit RGBA.
// Only a regular file is read: a named pipe, a device or a folder is refused
// at once. 1, or 0 with *error set: "cannot read <path>: <reason>" when the
// file cannot be opened, else "<path>: <what libpng found>".
int ReadPng(const std::string& path, PngImage* image, std::string* error);
// Writes an RGBA picture (alpha kept only when hasAlpha). 1, or 0 with *error set.
int WritePng(const std::string& path, const PngImage& image, std::string* error);
// The bytes of that PNG file into *out. 1, or 0 with *error set.
int EncodePng(const PngImage& image, Bytes* out, std::string* error);

// A 24-bit image from the picture: its blue, green and red planes.
QipImageSource MakeQip24FromPng(const PngImage& png);
// An 8-bit image: a palette of the picture's colours in order of first
// appearance. 0 with *error set when it has more than 256 colours.
int MakeQip8FromPng(const PngImage& png, QipImageSource* image, std::string* error);
// The mask value of every pixel: its alpha when the picture has alpha, else
// its grey level ((299 R + 587 G + 114 B) / 1000, rounded).
Bytes GetPngMaskValues(const PngImage& png);
// A mask image (for BuildMsk) from the mask values.
QipImageSource MakeMskFromPng(const PngImage& png);
// The .fil bit rows: a pixel is set where its mask value is 128 or more.
Bytes MakeFilRowsFromPng(const PngImage& png);

// A picture from three planes (blue, green, red), opaque.
PngImage MakePngFromPlanes(uint32_t width, uint32_t height, const uint8_t* planes);

} // namespace kit
