// The display: shows the engine's frame picture in the window.
//
// The engine draws into memory it owns, in the display's pixel format, and
// hands the finished back buffer over once per frame. The sdl backend uploads
// it to a texture and shows it in the window (full screen: the desktop-sized
// window with the picture scaled, aspect kept). The headless backend keeps the
// last picture presented, which a "dump <file.png>" input event writes out.
#pragma once

#include <cstdint>

// A pixel format of the display: 16 bits per pixel (5-6-5, or 5-5-5 on a
// 15-bit desktop), 24 (bytes B, G, R) or 32 (bytes B, G, R, X).
struct PlatPixelFormat {
    int32_t bitsPerPixel;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
};

// Opens the display for a width x height picture at bitsPerPixel (16, 24 or
// 32) and tells the pixel format the picture must be in. Reopening replaces
// the previous display. 1 on success; 0 for another depth or a bad size, or
// when the backend cannot show anything (sdl without a window).
int PlatOpenDisplay(int32_t width, int32_t height, int32_t bitsPerPixel, PlatPixelFormat* format);
// Closes the display; the headless backend keeps the last presented picture.
void PlatCloseDisplay();
// Shows a picture of the open display's size and format; rows are pitch bytes
// apart. 1 on success, 0 when no display is open.
int PlatPresentFrame(const uint8_t* pixels, int32_t pitch);
// The same for a picture the caller vouches is the one it presented last,
// unchanged: the display shows it without comparing or copying it when it
// still holds that picture (otherwise as PlatPresentFrame). 1 on success, 0
// when no display is open.
int PlatPresentUnchanged(const uint8_t* pixels, int32_t pitch);
// The same for a picture the caller vouches differs from the one it presented
// last only in rows top to bottom (bottom exclusive; clamped to the picture;
// equal: no row): the display reads and uploads those rows alone when it
// still holds that picture (otherwise as PlatPresentFrame). With
// TESSIVON_CHECK_QUIET set, every present keeps a copy of the picture and a
// row outside the band that differs from the last one aborts the program.
// 1 on success, 0 when no display is open.
int PlatPresentRows(const uint8_t* pixels, int32_t pitch, int32_t top, int32_t bottom);
// Forgets the TESSIVON_CHECK_QUIET setting the presents read so far (once,
// at the first present) and the picture kept for the check: the next present
// reads the variable again and compares with nothing. For tests that run in
// one process and set or clear the variable between them.
void PlatRereadPresentCheck();

// Converts a picture of the given format into 32-bit words 0x00RRGGBB (bytes
// B, G, R, 0), the form the sdl texture and the headless dump take. 5- and
// 6-bit channels are widened by repeating their top bits, so full intensity
// stays 255. Packed kernels, several pixels at a time.
void PlatConvertToXrgb(const PlatPixelFormat& format, const uint8_t* src, int32_t srcPitch,
                       int32_t width, int32_t height, uint32_t* dst, int32_t dstPitch);
// Limits the packed kernels PlatConvertToXrgb chooses from to level: 0 SSE2
// alone, 1 also SSSE3 (24 bpp), 2 also AVX2 (16 and 24 bpp); a level above what the
// CPU has, or -1, gives the CPU's best. Returns the level now in use. Lets the
// tests compare every kernel with the plain conversion.
int32_t PlatLimitConvertKernels(int32_t level);
// The same conversion one pixel at a time: the reference the packed kernels
// give the same words as.
void PlatConvertToXrgbPlain(const PlatPixelFormat& format, const uint8_t* src, int32_t srcPitch,
                            int32_t width, int32_t height, uint32_t* dst, int32_t dstPitch);

// Writes rows of 8-bit R, G, B triples as a PNG file. 1 on success.
int PlatWritePng(const char* path, const uint8_t* rgb, int32_t width, int32_t height);
// Writes the last presented picture (headless) as a 24-bit RGB PNG file.
// 1 on success; 0 when nothing was presented yet or the file cannot be written.
int PlatDumpDisplay(const char* path);
