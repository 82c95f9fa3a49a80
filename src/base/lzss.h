// The LZSS codec of image files and save thumbnails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Stream constants: a 4096-byte ring whose write position starts at 1, pairs
// of 2 to 17 bytes, groups of eight items behind one flag byte.
constexpr uint32_t LZSS_RING_SIZE = 4096;
constexpr uint32_t LZSS_LOOKAHEAD = 17;
constexpr uint32_t LZSS_MIN_MATCH = 2;
// The most bytes one packed byte can unpack to (a group of 17 bytes gives at
// most 8 pairs of 17): a bound for sizes read from files.
constexpr uint32_t LZSS_MAX_EXPANSION = 8;

// Decodes the stream src (srcLen bytes) into dst (dstLen bytes). Stops at the
// end marker. 1 when the stream ended inside both buffers; 0 when it runs out
// of input before its end marker or would write past dst (what was written so
// far stays). When written is not NULL it receives the bytes written to dst.
// Bytes of dst past those written may have been overwritten (never past
// dstLen): runs of literals and pairs are moved in whole blocks where there
// is room.
int DecodeLzss(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen,
               size_t* written = nullptr);
// Packs srcLen bytes of src and writes the stream, end marker included, at
// fp's position. Returns the number of bytes written, or -1 when a write failed
// or srcLen is negative. One call at a time (the match finder's state is
// process-wide).
int32_t CompressLzss(const uint8_t* src, FILE* fp, int32_t srcLen);
