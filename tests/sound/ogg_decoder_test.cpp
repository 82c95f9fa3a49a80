// The Ogg Vorbis decoder on its own: PCM handed out in pieces, the entry's
// bounds, a rewind that must find the format of the open, and a read that
// fails partway.
#include "snd_fixture.h"
#include "sound/ogg_decoder.h"

#include <cstdio>

namespace {

using sndtest::Ogg;

struct DecodeRun {
    std::vector<int16_t> pcm;
    int32_t last = 0;    // the result that ended the run
    int32_t largest = 0; // the most frames one call gave
    int pagesDone = 0;   // OGG_DECODE_PAGE_DONE results
    int blocksRead = 0;  // OGG_DECODE_BLOCK_READ results
};

// Decodes until the end or damaged data, in pieces of at most maxFrames.
DecodeRun DecodeAll(OggDecoder* d, int32_t maxFrames) {
    DecodeRun run;
    const int32_t channels = GetOggChannels(d);
    std::vector<int16_t> out(size_t(maxFrames) * size_t(channels));
    for (int calls = 0; calls < 1000000; ++calls) {
        int32_t r = DecodeOggPcm(d, out.data(), maxFrames);
        if (r > 0) {
            run.pcm.insert(run.pcm.end(), out.begin(), out.begin() + r * channels);
            run.largest = std::max(run.largest, r);
        } else if (r == OGG_DECODE_PAGE_DONE) {
            run.pagesDone++;
        } else if (r == OGG_DECODE_BLOCK_READ) {
            run.blocksRead++;
        } else {
            run.last = r;
            break;
        }
    }
    return run;
}

struct FileCloser {
    void operator()(FILE* fp) const { fclose(fp); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A file holding junk, then the entry, then another entry of the same serial
// right after it: the decoder must stop at its entry's end.
TEST(SndOggDecoder, PiecesCoverTheEntryOnceAndStopAtItsEnd) {
    testutil::TempDir tmp;
    kit::Bytes entry =
        Ogg({"tone:440:1000:0.5", "tone:1200:1000:0.9", "tone:3000:1000:0.7", "tone:660:1000:0.9",
             "tone:2500:1000:0.8", "tone:5000:1000:0.6", "tone:330:1000:1.0", "silence:1000"},
            2, 32000);
    kit::Bytes next = Ogg({"tone:880:500:0.5"}, 2, 32000);
    kit::Bytes file(777, 0x33);
    file.insert(file.end(), entry.begin(), entry.end());
    file.insert(file.end(), next.begin(), next.end());
    ASSERT_EQ(kit::WriteFileBytes(tmp / "x.bin", file), 1);
    File fp(fopen((tmp / "x.bin").c_str(), "rb"));
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(fseek(fp.get(), 777, SEEK_SET), 0);
    OggDecoder* d = OpenOggDecoder(fp.get(), uint32_t(entry.size()));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetOggChannels(d), 2);
    EXPECT_EQ(GetOggRate(d), 32000);
    DecodeRun big = DecodeAll(d, 4096);
    EXPECT_EQ(big.last, OGG_DECODE_END);
    EXPECT_GT(big.pagesDone, 0);
    EXPECT_GT(big.blocksRead, 0);
    // Eight seconds at 32 kHz, no more: the next entry is never read.
    EXPECT_EQ(big.pcm.size(), 256000u * 2);
    EXPECT_LE(ftell(fp.get()), long(777 + entry.size()));
    // The end stays the end.
    int16_t spare[2 * 16];
    EXPECT_EQ(DecodeOggPcm(d, spare, 16), OGG_DECODE_END);

    // A rewind gives the same samples again, in pieces of any size.
    for (int32_t maxFrames : {1, 7, 100, 4096}) {
        ASSERT_EQ(RewindOggDecoder(d), 1) << maxFrames;
        DecodeRun small = DecodeAll(d, maxFrames);
        EXPECT_EQ(small.last, OGG_DECODE_END) << maxFrames;
        EXPECT_LE(small.largest, maxFrames);
        EXPECT_TRUE(small.pcm == big.pcm) << maxFrames;
    }
    CloseOggDecoder(d);
}

// The loose file is replaced between passes: only a file of the same channels
// and rate may be played on.
TEST(SndOggDecoder, RewindNeedsTheFormatOfTheOpen) {
    testutil::TempDir tmp;
    const struct {
        const char* what;
        kit::Bytes data;
        int ok;
    } cases[] = {
        {"same format", Ogg({"tone:660:200:0.5"}), 1},
        {"other rate", Ogg({"tone:660:200:0.5"}, 1, 22050), 0},
        {"other channels", Ogg({"tone:660:200:0.5"}, 2), 0},
        {"not an Ogg stream", kit::Bytes(300, 7), 0},
        {"empty", kit::Bytes{}, 0},
    };
    kit::Bytes first = Ogg({"tone:440:300:0.5"});
    for (const auto& c : cases) {
        ASSERT_EQ(kit::WriteFileBytes(tmp / "x.ogg", first), 1);
        File fp(fopen((tmp / "x.ogg").c_str(), "rb"));
        ASSERT_NE(fp, nullptr);
        OggDecoder* d = OpenOggDecoder(fp.get(), uint32_t(first.size()));
        ASSERT_NE(d, nullptr) << c.what;
        EXPECT_EQ(DecodeAll(d, 4096).last, OGG_DECODE_END) << c.what;
        ASSERT_EQ(kit::WriteFileBytes(tmp / "x.ogg", c.data), 1);
        EXPECT_EQ(RewindOggDecoder(d), c.ok) << c.what;
        DecodeRun again = DecodeAll(d, 4096);
        EXPECT_EQ(again.last, OGG_DECODE_END) << c.what;
        EXPECT_EQ(again.pcm.empty(), !c.ok) << c.what;
        EXPECT_EQ(GetOggChannels(d), 1) << c.what;
        EXPECT_EQ(GetOggRate(d), 44100) << c.what;
        CloseOggDecoder(d);
    }
}

TEST(SndOggDecoder, UnsupportedFormatsDoNotOpen) {
    testutil::TempDir tmp;
    const struct {
        const char* what;
        kit::Bytes data;
    } cases[] = {
        {"three channels", Ogg({"tone:440:200"}, 3)},
        {"below the lowest rate", Ogg({"tone:200:200"}, 1, 999)},
        {"above the highest rate", Ogg({"tone:440:200"}, 1, 192001)},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(kit::WriteFileBytes(tmp / "x.ogg", c.data), 1);
        File fp(fopen((tmp / "x.ogg").c_str(), "rb"));
        ASSERT_NE(fp, nullptr);
        EXPECT_EQ(OpenOggDecoder(fp.get(), uint32_t(c.data.size())), nullptr) << c.what;
    }
    // The limits themselves open.
    for (int rate : {1000, 192000}) {
        kit::Bytes data = Ogg({"tone:300:200"}, 1, rate);
        ASSERT_EQ(kit::WriteFileBytes(tmp / "x.ogg", data), 1);
        File fp(fopen((tmp / "x.ogg").c_str(), "rb"));
        OggDecoder* d = OpenOggDecoder(fp.get(), uint32_t(data.size()));
        EXPECT_NE(d, nullptr) << rate;
        if (d != nullptr) {
            EXPECT_EQ(GetOggRate(d), rate);
        }
        CloseOggDecoder(d);
    }
}

// A read of the entry that fails partway (EIO from the disk) ends it there
// like the end of its bytes, with what came before decoded; the decoder
// gives the system's error and no damage of the contents, wherever the read
// failed (between pages or inside one). An entry read whole gives neither.
TEST(SndOggDecoder, AReadThatFailsPartwayEndsTheEntryAndGivesItsError) {
    testutil::TempDir tmp;
    kit::Bytes entry = Ogg({"tone:440:10000:0.5", "tone:1200:10000:0.5"});
    constexpr off_t kJunk = 100; // the entry starts after other bytes
    kit::Bytes file(kJunk, 0x33);
    file.insert(file.end(), entry.begin(), entry.end());
    ASSERT_EQ(kit::WriteFileBytes(tmp / "x.bin", file), 1);
    const struct {
        double failAt; // of the entry's bytes; 1 for a read that never fails
        int error;
    } cases[] = {{0.5, EIO}, {0.62, EIO}, {0.9, EIO}, {1, 0}};
    size_t before = 0; // frames decoded in the case before
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        const off_t failAt = kJunk + off_t(double(entry.size()) * c.failAt);
        File fp(sndtest::OpenFailingPast(tmp / "x.bin", failAt, kJunk));
        ASSERT_NE(fp, nullptr);
        OggDecoder* d = OpenOggDecoder(fp.get(), uint32_t(entry.size()));
        ASSERT_NE(d, nullptr);
        DecodeRun run = DecodeAll(d, 4096);
        EXPECT_EQ(run.last, OGG_DECODE_END);
        EXPECT_EQ(GetOggReadError(d), c.error);
        EXPECT_EQ(GetOggDamage(d), nullptr);
        // What lies before the failed read: more the later it failed, all
        // of it (20 s at 44.1 kHz, mono) when it never did.
        EXPECT_GT(run.pcm.size(), before);
        EXPECT_LE(run.pcm.size(), 20u * 44100);
        if (c.error == 0) {
            EXPECT_EQ(run.pcm.size(), 20u * 44100);
        }
        before = run.pcm.size();
        CloseOggDecoder(d);
    }
}

} // namespace
