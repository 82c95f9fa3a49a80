// The LZSS codec of image files and save thumbnails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Decodes the stream src (srcLen bytes) into dst (dstLen bytes). Stops at the
// end marker. 1 when the stream ended inside both buffers; 0 when it runs out
// of input before its end marker or would write past dst (what was written so
// far stays).
int DecodeLzss(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen);
// Packs srcLen bytes of src and writes the stream, end marker included, at
// fp's position. Returns the number of bytes written, or -1 when a write failed.
int32_t CompressLzss(const uint8_t* src, FILE* fp, int32_t srcLen);
