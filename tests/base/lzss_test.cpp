// The LZSS codec: exact streams of the encoder, round trips, and a decoder
// that stops at the end of its input or its output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "base/lzss.h"
#include "kit/qip.h"

namespace {

using Bytes = kit::Bytes;

// Packs with the engine's encoder into a temporary file and checks that the
// returned length is what the file holds.
Bytes Pack(const Bytes& data) {
    FILE* fp = tmpfile();
    EXPECT_NE(fp, nullptr);
    int32_t size = CompressLzss(data.data(), fp, static_cast<int32_t>(data.size()));
    long length = ftell(fp);
    EXPECT_EQ(size, length);
    Bytes out(size > 0 ? static_cast<size_t>(size) : 0);
    rewind(fp);
    EXPECT_EQ(fread(out.data(), 1, out.size(), fp), out.size());
    fclose(fp);
    return out;
}

// Decodes into a buffer of exactly size bytes; fails the test unless the
// stream ends there.
Bytes Unpack(const Bytes& stream, size_t size) {
    Bytes out(size + 1, 0xEE); // one guard byte past the end
    size_t written = 12345;
    EXPECT_EQ(DecodeLzss(stream.data(), stream.size(), out.data(), size, &written), 1);
    EXPECT_EQ(written, size);
    EXPECT_EQ(out[size], 0xEE);
    out.resize(size);
    return out;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string Hex(const Bytes& bytes) {
    std::string out;
    char buf[4];
    for (uint8_t b : bytes) {
        snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

// Every pair of the stream, as (position, length); the walk checks that the
// stream is well formed and that the end marker is its last item.
std::vector<std::pair<uint32_t, uint32_t>> ListPairs(const Bytes& s) {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    size_t i = 0;
    while (i < s.size()) {
        uint8_t flags = s[i++];
        for (int bit = 0; bit < 8; bit++) {
            if (flags >> bit & 1) {
                i++;
                continue;
            }
            uint32_t pos = s[i] * 16u + (s[i + 1] >> 4);
            pairs.push_back({pos, (s[i + 1] & 15u) + 2});
            i += 2;
            if (pos == 0) {
                EXPECT_EQ(i, s.size()) << "bytes after the end marker";
                return pairs;
            }
        }
    }
    ADD_FAILURE() << "no end marker";
    return pairs;
}

struct PackCase {
    const char* what;
    Bytes input;
    const char* stream;
};

TEST(LzssTest, PacksKnownInputsToExactStreams) {
    const PackCase cases[] = {
        {"empty", {}, "00 00 00"},
        {"one byte", {0x5A}, "01 5A 00 00"},
        {"abc", Text("abc"), "07 61 62 63 00 00"},
        {"eight distinct bytes fill one group", Text("abcdefgh"),
         "FF 61 62 63 64 65 66 67 68 00 00 00"},
        {"a ninth byte opens a second group", Text("abcdefghi"),
         "FF 61 62 63 64 65 66 67 68 01 69 00 00"},
        {"twenty A: pairs of position 1 and 18", Bytes(20, 0x41), "01 41 00 1F 01 20 00 00"},
        {"five zeros: a pair that overlaps its output", Bytes(5, 0), "01 00 00 12 00 00"},
        {"abcabcabcabc", Text("abcabcabcabc"), "07 61 62 63 00 17 00 00"},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stream = Pack(c.input);
        EXPECT_EQ(Hex(stream), c.stream);
        EXPECT_EQ(Unpack(stream, c.input.size()), c.input);
    }
}

TEST(LzssTest, DecodesStreamsTheEncoderNeverWrites) {
    // A pair may read ring bytes never written (zeros) and wrap past 4095; the
    // end marker ends a stream whatever flag bits remain; a literal-only
    // stream from the kit decodes to its bytes.
    struct Case {
        const char* what;
        Bytes stream;
        Bytes expected;
    } cases[] = {
        {"pair across the ring's end", {0x00, 0xFF, 0xF1, 0x00, 0x00}, {0, 0, 0}},
        {"end marker with literal flags left", {0xFD, 0x41, 0x00, 0x00, 0x42}, {0x41}},
        {"literal-only kit stream", kit::PackLzssLiteral(Text("stored!!x")), Text("stored!!x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Unpack(c.stream, c.expected.size()), c.expected);
    }
}

TEST(LzssTest, RoundTripsAnyInputAndNeverCodesPosition0) {
    std::mt19937 rng(20240611);
    std::vector<Bytes> inputs;
    inputs.push_back(Bytes(5000, 0x00));  // one long run across the ring's end
    inputs.push_back(Bytes(70000, 0x7F)); // many wraps
    Bytes periodic;
    for (int i = 0; i < 9000; i++) {
        periodic.push_back(static_cast<uint8_t>(i % 4093)); // repeats just short of the ring
    }
    inputs.push_back(periodic);
    for (int n = 0; n < 40; n++) {
        size_t size = rng() % (64 * 1024 + 1);
        int alphabet = 1 + static_cast<int>(rng() % (n % 3 == 0 ? 256 : 4));
        Bytes data(size);
        for (size_t i = 0; i < size; i++) {
            // Runs of random length, from a small or a full alphabet.
            data[i] =
                (i > 0 && rng() % 4 != 0) ? data[i - 1] : static_cast<uint8_t>(rng() % alphabet);
        }
        inputs.push_back(std::move(data));
    }
    for (size_t n = 0; n < inputs.size(); n++) {
        SCOPED_TRACE("input " + std::to_string(n) + ", " + std::to_string(inputs[n].size()) +
                     " bytes");
        Bytes stream = Pack(inputs[n]);
        ASSERT_EQ(Unpack(stream, inputs[n].size()), inputs[n]);
        // The kit's own decoder reads the same stream to the same bytes.
        Bytes viaKit;
        ASSERT_EQ(kit::UnpackLzss(stream, &viaKit), 1);
        ASSERT_EQ(viaKit, inputs[n]);
        auto pairs = ListPairs(stream);
        ASSERT_FALSE(pairs.empty());
        for (size_t p = 0; p + 1 < pairs.size(); p++) {
            ASSERT_NE(pairs[p].first, 0u) << "pair " << p;
        }
    }
}

// The ring decoder the format describes: every byte goes through a 4096-byte
// ring whose write position starts at 1. Stops where DecodeLzss must stop.
int RingDecode(const Bytes& src, Bytes* dst, size_t* written) {
    uint8_t ring[4096] = {};
    uint32_t r = 1;
    size_t in = 0, out = 0;
    for (;;) {
        if (in >= src.size()) {
            break;
        }
        uint32_t flags = src[in++];
        for (int item = 0; item < 8; item++, flags >>= 1) {
            if (flags & 1) {
                if (in >= src.size() || out >= dst->size()) {
                    *written = out;
                    return 0;
                }
                (*dst)[out++] = ring[r] = src[in++];
                r = (r + 1) & 4095;
                continue;
            }
            if (src.size() - in < 2) {
                *written = out;
                return 0;
            }
            uint32_t pos = src[in] << 4 | src[in + 1] >> 4;
            uint32_t len = (src[in + 1] & 0xF) + 2u;
            in += 2;
            if (pos == 0) {
                *written = out;
                return 1;
            }
            if (dst->size() - out < len) {
                *written = out;
                return 0;
            }
            for (uint32_t k = 0; k < len; k++) {
                uint8_t c = ring[pos];
                (*dst)[out++] = ring[r] = c;
                r = (r + 1) & 4095;
                pos = (pos + 1) & 4095;
            }
        }
    }
    *written = out;
    return 0;
}

TEST(LzssTest, DecodesArbitraryStreamsAsTheRingDoes) {
    // Random streams: pairs at every distance (reaching into the ring's
    // unwritten zeros, overlapping their own output, 4096 back), literals,
    // end markers and truncation, into output buffers of many sizes.
    std::mt19937 rng(7031);
    for (int n = 0; n < 3000; n++) {
        size_t items = 1 + rng() % (n % 10 == 0 ? 6000 : 300);
        Bytes stream;
        size_t produced = 0;
        int pairsNear = n % 3;
        for (size_t i = 0; i < items; i += 8) {
            uint8_t flags = uint8_t(rng());
            stream.push_back(flags);
            for (int b = 0; b < 8; b++) {
                if (flags >> b & 1) {
                    stream.push_back(uint8_t(rng() % 4));
                    produced++;
                    continue;
                }
                uint32_t len = rng() % 16;
                // Near the write position (short distances) or anywhere.
                uint32_t r = uint32_t(1 + produced) & 4095;
                uint32_t pos = pairsNear ? (r - 1 - rng() % 24) & 4095 : rng() % 4096;
                if (pos == 0 && rng() % 4 != 0) {
                    pos = 1;
                }
                stream.push_back(uint8_t(pos >> 4));
                stream.push_back(uint8_t(pos << 4 | len));
                produced += len + 2;
            }
        }
        if (rng() % 2) {
            stream.resize(stream.size() - rng() % std::min<size_t>(stream.size(), 4));
        }
        size_t room = rng() % 3 == 0 ? rng() % (produced + 1) : produced + 64;
        Bytes want(room + 8, 0xEE), got(room + 8, 0xEE);
        Bytes wantView(room);
        size_t wantWritten = 0, gotWritten = 0;
        int wantResult = RingDecode(stream, &wantView, &wantWritten);
        std::copy(wantView.begin(), wantView.begin() + long(wantWritten), want.begin());
        int gotResult = DecodeLzss(stream.data(), stream.size(), got.data(), room, &gotWritten);
        ASSERT_EQ(gotResult, wantResult) << "stream " << n;
        ASSERT_EQ(gotWritten, wantWritten) << "stream " << n;
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + long(gotWritten), want.begin()))
            << "stream " << n;
        for (size_t i = room; i < got.size(); i++) {
            ASSERT_EQ(got[i], 0xEE) << "stream " << n << " wrote past the buffer at " << i;
        }
    }
}

// Writes a stream item by item: literals, and pairs given by their distance
// back from the output written so far (the ring position follows from it).
struct StreamWriter {
    Bytes bytes;
    size_t flagAt = 0;
    int items = 8; // items in the current group
    size_t produced = 0;

    void Item(bool literal) {
        if (items == 8) {
            flagAt = bytes.size();
            bytes.push_back(0);
            items = 0;
        }
        if (literal) {
            bytes[flagAt] = uint8_t(bytes[flagAt] | 1 << items);
        }
        items++;
    }
    void Literal(uint8_t value) {
        Item(true);
        bytes.push_back(value);
        produced++;
    }
    // distance 1..4096, len 2..17. Position 0 is the end marker: where the
    // distance falls on it, a literal goes first.
    void Pair(uint32_t distance, uint32_t len) {
        if (((1 + produced - distance) & 4095) == 0) {
            Literal(0x5A);
        }
        uint32_t pos = (1 + produced - distance) & 4095;
        Item(false);
        bytes.push_back(uint8_t(pos >> 4));
        bytes.push_back(uint8_t(pos << 4 | (len - 2)));
        produced += len;
    }
    void End() {
        Item(false);
        bytes.push_back(0);
        bytes.push_back(0);
    }
};

// Decodes stream into room bytes with both decoders and compares the result,
// the bytes written and the bytes themselves; nothing may be written past room.
void ExpectDecodesAsTheRing(const Bytes& stream, size_t room, const std::string& what) {
    SCOPED_TRACE(what + ", room " + std::to_string(room) + ", stream " +
                 std::to_string(stream.size()) + " bytes");
    Bytes want(room);
    size_t wantWritten = 0;
    int wantResult = RingDecode(stream, &want, &wantWritten);
    Bytes got(room + 64, 0xEE);
    size_t gotWritten = 0;
    int gotResult = DecodeLzss(stream.data(), stream.size(), got.data(), room, &gotWritten);
    ASSERT_EQ(gotResult, wantResult);
    ASSERT_EQ(gotWritten, wantWritten);
    ASSERT_TRUE(std::equal(want.begin(), want.begin() + long(wantWritten), got.begin()));
    for (size_t i = room; i < got.size(); i++) {
        ASSERT_EQ(got[i], 0xEE) << "wrote past the buffer at " << i;
    }
}

TEST(LzssTest, DecodesEveryDistanceAndLengthAsTheRingDoes) {
    // Every distance 1..4096 (overlapping copies below 17, reaching before
    // the first byte in the ring's first lap) with every length 2..17, between
    // runs of 1..3 literals; then the same stream cut short, and decoded into
    // buffers smaller than its output.
    std::mt19937 rng(4096);
    for (size_t prefix : {size_t(0), size_t(4200)}) {
        StreamWriter w;
        for (size_t i = 0; i < prefix; i++) {
            w.Literal(uint8_t(rng()));
        }
        for (uint32_t distance = 1; distance <= 4096; distance++) {
            for (uint32_t len = 2; len <= 17; len++) {
                for (uint32_t n = 1 + rng() % 3; n > 0; n--) {
                    w.Literal(uint8_t(rng()));
                }
                w.Pair(distance, len);
            }
        }
        w.End();
        std::string what = std::to_string(prefix) + " literals first";
        size_t size = w.produced;
        for (size_t room : {size, size + 1, size + 200}) {
            ExpectDecodesAsTheRing(w.bytes, room, what);
        }
        for (size_t less = 1; less <= 40; less++) {
            ExpectDecodesAsTheRing(w.bytes, size - less, what);
        }
        for (size_t room :
             {size_t(0), size_t(1), size_t(17), size_t(4095), size_t(4097), size / 2 + 3}) {
            ExpectDecodesAsTheRing(w.bytes, room, what);
        }
        for (size_t cut = 1; cut <= 40; cut++) {
            Bytes cutStream(w.bytes.begin(), w.bytes.end() - long(cut));
            ExpectDecodesAsTheRing(cutStream, size + 64,
                                   what + ", " + std::to_string(cut) + " cut");
        }
        Bytes half(w.bytes.begin(), w.bytes.begin() + long(w.bytes.size() / 2 + 1));
        ExpectDecodesAsTheRing(half, size, what + ", half");
    }
    // The ring's first lap: pairs that start before the first output byte
    // (its zeros), or end there, between short runs of literals.
    for (int n = 0; n < 200; n++) {
        StreamWriter w;
        while (w.produced < 4200) {
            for (uint32_t k = rng() % 4; k > 0; k--) {
                w.Literal(uint8_t(1 + rng() % 255));
            }
            uint32_t len = 2 + rng() % 16;
            uint32_t before = uint32_t(4096 - std::min<size_t>(w.produced, 4095));
            uint32_t distance =
                rng() % 2 ? uint32_t(w.produced) + 1 + rng() % before : 1 + rng() % 4096;
            w.Pair(std::min<uint32_t>(distance, 4096), len);
        }
        w.End();
        ExpectDecodesAsTheRing(w.bytes, w.produced, "first lap " + std::to_string(n));
    }
}

TEST(LzssTest, DecoderStopsAtTheEndOfItsInputOrOutput) {
    Bytes twenty = Pack(Bytes(20, 0x41)); // 01 41 00 1F 01 20 00 00
    struct Case {
        const char* what;
        Bytes stream;
        size_t dstLen;
        size_t written;
    } cases[] = {
        {"empty stream", {}, 16, 0},
        {"flag byte only", {0x01}, 16, 0},
        {"literal missing", {0x03, 0x41}, 16, 1},
        {"half a pair", {0x01, 0x41, 0x00}, 16, 1},
        {"no end marker", kit::Bytes(twenty.begin(), twenty.end() - 2), 64, 20},
        {"pair longer than the room left", twenty, 10, 1},
        {"literal past a full buffer", twenty, 0, 0},
        {"second pair past the buffer", twenty, 19, 18},
        {"second literal past a one-byte buffer", {0x03, 0x41, 0x42, 0x00, 0x00}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(c.dstLen + 8, 0xEE);
        size_t written = 999;
        EXPECT_EQ(DecodeLzss(c.stream.data(), c.stream.size(), out.data(), c.dstLen, &written), 0);
        EXPECT_EQ(written, c.written);
        for (size_t i = c.dstLen; i < out.size(); i++) {
            ASSERT_EQ(out[i], 0xEE) << "wrote past the buffer at " << i;
        }
    }
    // The same streams in buffers of their exact sizes decode.
    Bytes out(20);
    EXPECT_EQ(DecodeLzss(twenty.data(), twenty.size(), out.data(), 20, nullptr), 1);
    EXPECT_EQ(out, Bytes(20, 0x41));
}

TEST(LzssTest, EncoderReportsFailedWritesAndBadLengths) {
    Bytes data(100, 0x33);
    FILE* readOnly = fopen("/dev/null", "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(CompressLzss(data.data(), readOnly, 100), -1);
    fclose(readOnly);
    FILE* fp = tmpfile();
    EXPECT_EQ(CompressLzss(data.data(), fp, -1), -1);
    EXPECT_EQ(ftell(fp), 0);
    fclose(fp);
}

} // namespace
