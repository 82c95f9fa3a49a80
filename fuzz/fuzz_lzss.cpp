// DecodeLzss on any stream, into buffers of exactly the size it is given (so
// a write past them is an error of AddressSanitizer), and the codec's round
// trip: the input packed by CompressLzss unpacks to itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/lzss.h"
#include "harness.h"

namespace {

// The largest output tried for one stream: far beyond what the seed streams
// unpack to, small enough to stay fast.
constexpr size_t kMaxOut = 1u << 20;

// Decodes into a buffer of exactly dstLen bytes and checks what the decoder
// reports against the buffer.
size_t DecodeInto(const uint8_t* data, size_t size, size_t dstLen, int* result) {
    std::vector<uint8_t> dst(dstLen);
    size_t written = SIZE_MAX;
    *result = DecodeLzss(data, size, dst.data(), dstLen, &written);
    if (written > dstLen) {
        fuzz::Die("DecodeLzss reports more bytes than its buffer holds");
    }
    return written;
}

void CheckRoundTrip(const uint8_t* data, size_t size) {
    char* packed = nullptr;
    size_t packedSize = 0;
    FILE* fp = open_memstream(&packed, &packedSize);
    if (fp == nullptr) {
        fuzz::Die("open_memstream failed");
    }
    int32_t n = CompressLzss(data, fp, static_cast<int32_t>(size));
    fclose(fp);
    if (n < 0 || static_cast<size_t>(n) != packedSize) {
        fuzz::Die("CompressLzss failed or miscounted its output");
    }
    // A little room past the input, so that a stream that unpacks to more
    // than it packed is seen.
    std::vector<uint8_t> out(size + 64);
    size_t written = 0;
    int ok = DecodeLzss(reinterpret_cast<uint8_t*>(packed), packedSize, out.data(), out.size(),
                        &written);
    if (ok != 1 || written != size || (size != 0 && memcmp(out.data(), data, size) != 0)) {
        fuzz::Die("the packed input does not unpack to itself");
    }
    free(packed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As large as the stream could ever unpack to, then smaller buffers that
    // end inside the output.
    size_t bound = size * LZSS_MAX_EXPANSION;
    int result = 0;
    size_t full = DecodeInto(data, size, bound < kMaxOut ? bound : kMaxOut, &result);
    if (result == 1) {
        int again = 0;
        if (DecodeInto(data, size, full, &again) != full || again != 1) {
            fuzz::Die("a buffer of exactly the unpacked size gives another result");
        }
    }
    if (full > 0) {
        DecodeInto(data, size, full - 1, &result);
        DecodeInto(data, size, full / 2, &result);
    }
    DecodeInto(data, size, 0, &result);
    if (size <= 1u << 16) {
        CheckRoundTrip(data, size);
    }
    return 0;
}
