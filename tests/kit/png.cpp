// PNG reading and writing through libpng's simplified interface, and the
// conversions between pictures and the kit's image sources.
#include "kit/png.h"

#include "platform/plat_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace kit {

namespace {

constexpr int kRgba = 4;

} // namespace

// The picture's size and whether it had alpha are taken from the file's own format before the
// format is forced to 8-bit RGBA, so hasAlpha tells what the file held, while rgba always has four
// bytes for each pixel.
int ReadPng(const std::string& path, PngImage* out, std::string* error) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Opened here, so that a named pipe or a device is refused at once and a
    // file that cannot be opened is told with the system's reason.
    std::string why;
    FILE* file = PlatOpenRegularFileQuietly(path.c_str(), "rb", &why);
    if (file == nullptr) {
        *error = "cannot read " + path + ": " + why;
        return 0;
    }
    // libpng leaves the file to its caller.
    std::unique_ptr<FILE, int (*)(FILE*)> closer(file, std::fclose);
    if (!png_image_begin_read_from_stdio(&image, file)) {
        *error = path + ": " + image.message;
        return 0;
    }
    out->width = image.width;
    out->height = image.height;
    // This must be read before the next line overwrites image.format with the output format.
    out->hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE uses the format just set, so the buffer is width x height x 4 bytes. The row
    // stride of 0 passed to png_image_finish_read means rows are packed with no gap.
    out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr)) {
        *error = path + ": " + image.message;
        png_image_free(&image);
        return 0;
    }
    return 1;
}

// Refuses rgba data that is not exactly width x height x 4 bytes: a 3 x 2 picture needs 24.
int EncodePng(const PngImage& in, Bytes* out, std::string* error) {
    if (in.rgba.size() != size_t{in.width} * in.height * kRgba) {
        *error = "picture data does not match its size";
        return 0;
    }
    Bytes pixels;
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = in.width;
    image.height = in.height;
    if (in.hasAlpha) {
        image.format = PNG_FORMAT_RGBA;
        pixels = in.rgba;
    } else {
        image.format = PNG_FORMAT_RGB;
        // Without alpha, each pixel's first three bytes are copied and its alpha byte is dropped,
        // so the 24 bytes of a 3 x 2 picture become 18.
        for (size_t i = 0; i < in.rgba.size(); i += kRgba) {
            pixels.insert(pixels.end(), in.rgba.begin() + i, in.rgba.begin() + i + 3);
        }
    }
    // The first call measures the file, the second writes it.
    png_alloc_size_t size = 0;
    // With a null buffer, libpng only reports in size how many bytes the file needs.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
        *error = image.message;
        return 0;
    }
    out->resize(size);
    if (!png_image_write_to_memory(&image, out->data(), &size, 0, pixels.data(), 0, nullptr)) {
        *error = image.message;
        return 0;
    }
    // The second call sets size to the bytes actually written, and this resize trims the buffer to
    // that count.
    out->resize(size);
    return 1;
}

// Any error from EncodePng is returned with the path put in front of it.
int WritePng(const std::string& path, const PngImage& in, std::string* error) {
    Bytes file;
    if (!EncodePng(in, &file, error)) {
        *error = path + ": " + *error;
        return 0;
    }
    if (!WriteFileBytes(path, file)) {
        *error = path + ": cannot write";
        return 0;
    }
    return 1;
}

// Pixel i's blue goes to byte i, its green to pixels + i and its red to 2 * pixels + i. Alpha is
// dropped.
QipImageSource MakeQip24FromPng(const PngImage& png) {
    QipImageSource image;
    image.width = png.width;
    image.height = png.height;
    size_t pixels = size_t{png.width} * png.height;
    image.pixels.assign(3 * pixels, 0);
    for (size_t i = 0; i < pixels; i++) {
        image.pixels[i] = png.rgba[i * kRgba + 2];              // blue
        image.pixels[pixels + i] = png.rgba[i * kRgba + 1];     // green
        image.pixels[2 * pixels + i] = png.rgba[i * kRgba + 0]; // red
    }
    return image;
}

// The map only finds a colour's index. Each palette entry is blue, green, red and a reserved 0,
// which stays as assign set it.
int MakeQip8FromPng(const PngImage& png, QipImageSource* image, std::string* error) {
    *image = {};
    image->width = png.width;
    image->height = png.height;
    image->palette.assign(kQipPaletteSize, 0);
    std::map<uint32_t, uint8_t> indexOf; // 0xRRGGBB -> palette index
    size_t pixels = size_t{png.width} * png.height;
    for (size_t i = 0; i < pixels; i++) {
        const uint8_t* p = &png.rgba[i * kRgba];
        uint32_t colour = p[0] << 16 | p[1] << 8 | p[2];
        auto found = indexOf.find(colour);
        if (found == indexOf.end()) {
            if (indexOf.size() == 256) {
                *error = "more than 256 colours for an 8-bit image";
                return 0;
            }
            // The index is the number of colours before this one, so the first colour gets 0. The
            // check above keeps it at 255 or less.
            uint8_t index = static_cast<uint8_t>(indexOf.size());
            found = indexOf.emplace(colour, index).first;
            image->palette[index * 4 + 0] = p[2];
            image->palette[index * 4 + 1] = p[1];
            image->palette[index * 4 + 2] = p[0];
        }
        image->pixels.push_back(found->second);
    }
    return 1;
}

Bytes GetPngMaskValues(const PngImage& png) {
    Bytes values;
    size_t pixels = size_t{png.width} * png.height;
    for (size_t i = 0; i < pixels; i++) {
        const uint8_t* p = &png.rgba[i * kRgba];
        // Adding 500 rounds to the nearest level. Pure red (255, 0, 0) gives (76245 + 500) / 1000
        // = 76.
        uint32_t grey = (299u * p[0] + 587u * p[1] + 114u * p[2] + 500) / 1000;
        // When the picture has alpha, only alpha counts and the colour is ignored.
        values.push_back(png.hasAlpha ? p[3] : static_cast<uint8_t>(grey));
    }
    return values;
}

QipImageSource MakeMskFromPng(const PngImage& png) {
    QipImageSource image;
    image.width = png.width;
    image.height = png.height;
    image.pixels = GetPngMaskValues(png);
    return image;
}

Bytes MakeFilRowsFromPng(const PngImage& png) {
    Bytes on = GetPngMaskValues(png);
    for (uint8_t& v : on) {
        // A mask value of 127 clears the bit, and 128 sets it.
        v = v >= 128 ? 1 : 0;
    }
    return PackFilBits(png.width, png.height, on);
}

// Inverse of MakeQip24FromPng: planes must hold 3 x width x height bytes, blue first, then green,
// then red.
PngImage MakePngFromPlanes(uint32_t width, uint32_t height, const uint8_t* planes) {
    PngImage png;
    png.width = width;
    png.height = height;
    size_t pixels = size_t{width} * height;
    png.rgba.resize(pixels * kRgba);
    for (size_t i = 0; i < pixels; i++) {
        png.rgba[i * kRgba + 0] = planes[2 * pixels + i];
        png.rgba[i * kRgba + 1] = planes[pixels + i];
        png.rgba[i * kRgba + 2] = planes[i];
        png.rgba[i * kRgba + 3] = 255;
    }
    return png;
}

} // namespace kit
