// The sound stream's steps run by the test, without its thread, against a
// manual device: the test moves the play cursors (by mixing, or by placing
// them) and the virtual clock.
#include "platform/plat_clock.h"
#include "platform/plat_sound.h"
#include "snd_fixture.h"
#include "sound/snd_stream.h"

#include <unistd.h>

#include <memory>
#include <random>

namespace {

using sndtest::Ogg;

constexpr uint32_t kStepMs = SND_PASS_MS;

struct SndStreamSteps : ::testing::Test {
    testutil::TempDir tmp;
    PlatSoundDevice* device = nullptr;
    std::unique_ptr<SndStream> s;
    uint64_t mixedMs = 0;

    void SetUp() override {
        testutil::UseHeadlessPlatform();
        ASSERT_EQ(PlatOpenSoundDevice(PLAT_SOUND_MANUAL, &device), 0);
    }
    void TearDown() override {
        if (s) {
            DestroySndStream(s.get());
        }
        PlatCloseSoundDevice(device);
    }

    // Puts the open stream at a pass that holds a decoded chunk of chunk
    // bytes waiting for room: write position writePos (wrapped: the ring was
    // written round once), the play cursor at cursor.
    void PlacePendingChunk(int wrapped, uint32_t writePos, uint32_t chunk, uint32_t cursor) {
        s->firstWrite = 0;
        s->wrapped = wrapped;
        s->writePos = writePos;
        s->prevPlay = 0;
        s->chunkPending = 1;
        s->chunkSize = int32_t(chunk);
        s->decode.decoded = s->decode.handed = 0;
        s->decode.chunk = s->decode.data;
        PlatSetSoundPlayCursor(s->buffer, cursor);
    }

    // Sets up a stream on entry "x.ogg" of tmp/se.arc holding data.
    void Make(const kit::Bytes& data, int32_t loops = 0, int32_t volume = 1000, int fadeIn = 0,
              uint32_t fadeMs = 0) {
        sndtest::WriteOggArc(tmp / "se.arc", {{"x", data}});
        Start("se.arc", "x.ogg", 0, loops, volume, fadeIn, fadeMs);
    }
    void Start(const char* archive, const char* name, int loose, int32_t loops,
               int32_t volume = 1000, int fadeIn = 0, uint32_t fadeMs = 0) {
        s = std::make_unique<SndStream>();
        SetUpSndStream(s.get(), device, 0, archive, name, volume, loops, fadeIn, fadeMs,
                       tmp.path().c_str(), loose, 0);
        ASSERT_EQ(s->openFailed, 0);
    }
    int Open() {
        int ok = OpenOggStream(s.get(), 0);
        s->state.store(ok ? SND_PLAYING : SND_ERROR);
        return ok;
    }
    // One pass and the 16 ms after it: mixed (left channel appended) and slept.
    void Pass(std::vector<int16_t>* out) {
        StepSndStream(s.get());
        uint32_t frames = uint32_t(sndtest::FrameAt(uint32_t(mixedMs + kStepMs)) -
                                   sndtest::FrameAt(uint32_t(mixedMs)));
        std::vector<int16_t> mix(size_t(frames) * 2);
        PlatMixSound(mix.data(), frames);
        for (uint32_t i = 0; out && i < frames; ++i) {
            out->push_back(mix[2 * i]);
        }
        mixedMs += kStepMs;
        PlatSleep(kStepMs);
    }
    // Runs the stream to its end (at most maxMs); the left channel mixed.
    std::vector<int16_t> Play(uint32_t maxMs) {
        std::vector<int16_t> out;
        for (uint32_t t = 0; t < maxMs && IsSndStreamRunning(s.get()); t += kStepMs) {
            Pass(&out);
        }
        return out;
    }
};

// Starts of runs of sound (10 ms windows whose peak passes 1000) after quiet.
int CountBursts(const std::vector<int16_t>& out) {
    int bursts = 0;
    bool loud = false;
    for (size_t w = 0; w + 441 <= out.size(); w += 441) {
        int peak = 0;
        for (size_t i = w; i < w + 441; ++i) {
            peak = std::max(peak, std::abs(int(out[i])));
        }
        if (peak > 1000 && !loud) {
            bursts++;
        }
        loud = peak > 1000 ? true : (peak < 50 ? false : loud);
    }
    return bursts;
}

TEST(SndVolume, VolumeToDsbTable) {
    const struct {
        int32_t volume, dsb;
    } cases[] = {{1000, 0},    {500, -602}, {0, -10000}, {-5, -10000}, {2000, 0},
                 {100, -2000}, {10, -4000}, {1, -6000},  {999, -0},    {250, -1204}};
    for (const auto& c : cases) {
        EXPECT_EQ(VolumeToDsb(c.volume), c.dsb) << c.volume;
    }
}

TEST_F(SndStreamSteps, RingIsFourSecondsOfTheEntrysFormat) {
    Make(Ogg({"tone:440:300"}, 1, 22050));
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(s->bufferSize, 176400u);
    EXPECT_EQ(s->format.channels, 1);
    EXPECT_EQ(s->format.rate, 22050);
    EXPECT_EQ(s->convSize, 4096);
    // Half the ring: a chunk of two seconds at 44.1 kHz could never be written.
    EXPECT_EQ(GetSndMaxChunk(s.get()), 88200u);
}

// Whether a pending chunk is written, by the ring's room before and after the
// write position first wrapped.
TEST_F(SndStreamSteps, PendingChunkIsWrittenOnlyIntoTheRoomAheadOfTheCursor) {
    Make(Ogg({"tone:440:300"}));
    ASSERT_EQ(Open(), 1);
    const uint32_t size = s->bufferSize; // 352800
    ASSERT_EQ(size, 352800u);
    const struct {
        int wrapped;
        uint32_t writePos, cursor, chunk;
        bool written;
    } cases[] = {
        // Before the first wrap: free is the end of the ring plus the start up to the cursor.
        {0, 200000, 10000, 162799, true},
        {0, 200000, 10000, 162800, false},
        {0, 200000, 150000, 302799, true},
        // After it: the ring distance from the write position to the cursor.
        {1, 1000, 5000, 3999, true},
        {1, 1000, 5000, 4000, false},
        {1, 300000, 1000, 53799, true},
        {1, 300000, 1000, 53800, false},
        {1, 300000, 300000, 1, false},
    };
    for (const auto& c : cases) {
        ASSERT_GE(s->decode.capacity, c.chunk);
        PlacePendingChunk(c.wrapped, c.writePos, c.chunk, c.cursor);
        FeedSndBuffer(s.get());
        SCOPED_TRACE(testing::Message()
                     << c.wrapped << " " << c.writePos << " " << c.cursor << " " << c.chunk);
        EXPECT_EQ(s->chunkPending, c.written ? 0 : 1);
        uint32_t expect = c.written ? (c.writePos + c.chunk) % size : c.writePos;
        EXPECT_EQ(s->writePos, expect);
        if (c.written && c.writePos + c.chunk >= size) {
            EXPECT_EQ(s->wrapped, 1);
        }
    }
}

// While a pending chunk waits for room, a pass lets its thread rest until
// the cursor has played what the room lacks: at that time the chunk fits,
// a millisecond earlier it did not (or the rest is the shortest or the
// longest allowed).
TEST_F(SndStreamSteps, APassWaitingForRoomRestsUntilTheCursorHasMadeIt) {
    for (int rate : {44100, 22050}) {
        Make(Ogg({"tone:440:300"}, 2, rate));
        ASSERT_EQ(Open(), 1);
        const uint32_t size = s->bufferSize;
        const uint32_t frame = uint32_t(s->format.blockAlign);
        const struct {
            int wrapped;
            uint32_t writePos, cursor, chunk;
        } cases[] = {
            {0, 200000, 10000, 162800}, // before the first wrap: fits now
            {0, 200000, 10000, 170000},
            {0, 300000, 0, 200000},
            {1, 1000, 5000, 4000},
            {1, 1000, 5000, 60000},
            {1, 1000, 1000, 200000},        // the ring full: capped at a
                                            // quarter of it
            {1, 300000, size - 400, 60000}, // the room wraps past the ring's end
            {1, 300000, 300000, 8},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << rate << ": " << c.wrapped << " " << c.writePos << " "
                                            << c.cursor << " " << c.chunk);
            auto place = [&](uint32_t cursor) {
                PlacePendingChunk(c.wrapped, c.writePos, c.chunk, cursor % size);
            };
            // The cursor after ms of playing from the case's place.
            auto after = [&](uint32_t ms) {
                return c.cursor + uint32_t(uint64_t(ms) * uint32_t(rate) / 1000) * frame;
            };
            place(c.cursor);
            const uint32_t rest = GetSndStreamRestMs(s.get());
            EXPECT_GE(rest, SND_PASS_MS);
            EXPECT_LE(rest, 1000u);
            place(after(rest));
            FeedSndBuffer(s.get());
            if (rest < 1000u) {
                EXPECT_EQ(s->chunkPending, 0); // written
            }
            if (rest > SND_PASS_MS) {
                place(after(rest - 1));
                FeedSndBuffer(s.get());
                EXPECT_EQ(s->chunkPending, 1); // not yet
            }
        }
        // Anything else takes every pass.
        s->chunkPending = 0;
        EXPECT_EQ(GetSndStreamRestMs(s.get()), SND_PASS_MS);
        s->chunkPending = 1;
        s->writePos = 1000;
        s->wrapped = 1;
        s->chunkSize = 200000;
        PlatSetSoundPlayCursor(s->buffer, 1000);
        EXPECT_EQ(GetSndStreamRestMs(s.get()), 1000u);
        s->fadeMode.store(SND_FADE_IN);
        EXPECT_EQ(GetSndStreamRestMs(s.get()), SND_PASS_MS);
        s->fadeMode.store(SND_FADE_NONE);
        RequestSndVolume(s.get(), 500);
        EXPECT_EQ(GetSndStreamRestMs(s.get()), SND_PASS_MS);
        s->volumePending.store(0);
        s->state.store(SND_DRAINING);
        EXPECT_EQ(GetSndStreamRestMs(s.get()), SND_PASS_MS);
        DestroySndStream(s.get());
        s.reset();
    }
}

TEST_F(SndStreamSteps, EndMarkAndTheEndOfDrainingBeforeAndAfterTheFirstWrap) {
    Make(Ogg({"tone:440:300"}));
    ASSERT_EQ(Open(), 1);
    const uint32_t size = s->bufferSize;
    s->state.store(SND_DRAINING);
    s->firstWrite = 0;
    s->decode.decoded = s->decode.handed = 0;
    s->decode.chunk = s->decode.data;

    // The last chunk sets the end mark on its last byte.
    s->wrapped = 0;
    s->writePos = 5000;
    s->chunkPending = 1;
    s->chunkSize = 1000;
    PlatSetSoundPlayCursor(s->buffer, 0);
    FeedSndBuffer(s.get());
    EXPECT_EQ(s->endMark, 5999u);
    EXPECT_EQ(s->writePos, 6000u);
    EXPECT_EQ(s->finished.load(), 0);
    // A last chunk that ends on the ring's end marks its last byte.
    s->writePos = size - 800;
    s->chunkPending = 1;
    s->chunkSize = 800;
    PlatSetSoundPlayCursor(s->buffer, 100000);
    FeedSndBuffer(s.get());
    EXPECT_EQ(s->writePos, 0u);
    EXPECT_EQ(s->endMark, size - 1);
    EXPECT_EQ(s->wrapped, 1);

    // Before the first wrap: finished once the cursor is past the mark, or went round.
    const struct {
        uint32_t lastPlay, cursor;
        int finished;
    } before[] = {{0, 5000, 0}, {0, 5998, 0}, {0, 6000, 1}, {300000, 100, 1}, {100, 200, 0}};
    for (const auto& c : before) {
        s->wrapped = 0;
        s->finished.store(0);
        s->endMark = 5999;
        s->writePos = 8000;
        s->prevPlay = 0;
        s->chunkSize = 100;
        s->lastPlay = c.lastPlay;
        PlatSetSoundPlayCursor(s->buffer, c.cursor);
        FeedSndBuffer(s.get());
        EXPECT_EQ(s->finished.load(), c.finished) << c.lastPlay << " " << c.cursor;
        EXPECT_EQ(s->lastPlay, c.cursor);
        EXPECT_EQ(s->chunkSize, 2756); // 1/16 s of 44.1 kHz frames, mono
    }
    // After it: finished when the next drain step passes over the mark.
    const struct {
        uint32_t writePos;
        int finished;
    } after[] = {{4000, 1}, {3244, 1}, {3243, 0}, {1000, 0}, {6000, 0}};
    for (const auto& c : after) {
        s->wrapped = 1;
        s->finished.store(0);
        s->endMark = 5999;
        s->writePos = c.writePos;
        s->chunkSize = 2756;
        PlatSetSoundPlayCursor(s->buffer, 200000);
        FeedSndBuffer(s.get());
        EXPECT_EQ(s->finished.load(), c.finished) << c.writePos;
        EXPECT_EQ(s->writePos, c.writePos + 2756);
    }
    // Before the first wrap a cursor that went round leaves only its offset as room.
    s->wrapped = 0;
    s->finished.store(0);
    s->writePos = 300000;
    s->prevPlay = 250000;
    s->chunkSize = 2756;
    PlatSetSoundPlayCursor(s->buffer, 2000);
    FeedSndBuffer(s.get());
    EXPECT_EQ(s->writePos, 300000u);
}

TEST_F(SndStreamSteps, ShortSoundFinishesBeforeTheFirstWrap) {
    Make(Ogg({"tone:440:300"}));
    ASSERT_EQ(Open(), 1);
    std::vector<int16_t> out = Play(3000);
    EXPECT_FALSE(IsSndStreamRunning(s.get()));
    EXPECT_EQ(s->state.load(), SND_DRAINING);
    EXPECT_EQ(s->finished.load(), 1);
    EXPECT_EQ(s->wrapped, 0);
    // Finished soon after the last sample was heard.
    EXPECT_GE(out.size(), sndtest::FrameAt(300));
    EXPECT_LT(out.size(), sndtest::FrameAt(400));
    EXPECT_EQ(CountBursts(out), 1);
}

TEST_F(SndStreamSteps, LoopsPlayTheEntryOnceMoreEach) {
    const struct {
        int32_t loops;
        int bursts;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}};
    for (const auto& c : cases) {
        if (s) {
            DestroySndStream(s.get());
        }
        mixedMs = 0;
        Make(Ogg({"tone:1000:200:0.5", "silence:300"}), c.loops);
        ASSERT_EQ(Open(), 1);
        std::vector<int16_t> out = Play(10000);
        EXPECT_FALSE(IsSndStreamRunning(s.get()));
        EXPECT_EQ(CountBursts(out), c.bursts) << "loops " << c.loops;
        // Each pass is exactly as long as the entry: the last burst starts at
        // (bursts - 1) x 500 ms.
        size_t firstLoud = 0;
        for (size_t i = sndtest::FrameAt(500 * (c.bursts - 1)); i < out.size(); ++i) {
            if (std::abs(int(out[i])) > 1000) {
                firstLoud = i;
                break;
            }
        }
        EXPECT_NEAR(double(firstLoud), double(sndtest::FrameAt(500 * (c.bursts - 1))), 20);
    }
}

TEST_F(SndStreamSteps, LoopingForeverKeepsPlaying) {
    Make(Ogg({"tone:1000:200:0.5", "silence:300"}), -1);
    ASSERT_EQ(Open(), 1);
    std::vector<int16_t> out = Play(5000);
    EXPECT_TRUE(IsSndStreamRunning(s.get()));
    EXPECT_EQ(s->loops, -1);
    EXPECT_EQ(CountBursts(out), 10);
}

TEST_F(SndStreamSteps, FadeOutEndsExactlyAtItsTimeAndStops) {
    Make(Ogg({"tone:441:1000:0.5"}), -1);
    ASSERT_EQ(Open(), 1);
    for (int i = 0; i < 10; ++i) {
        Pass(nullptr);
    }
    ASSERT_EQ(StartSndFadeOut(s.get(), 500), 1);
    EXPECT_EQ(StartSndFadeOut(s.get(), 500), 0); // one fade-out at a time
    PlatSleep(250);
    StepSndStream(s.get());
    // Half way: volume 500, half the amplitude.
    std::vector<int16_t> mix(2 * 4410);
    PlatMixSound(mix.data(), 4410);
    int peak = 0;
    for (size_t i = 0; i < mix.size(); i += 2) {
        peak = std::max(peak, std::abs(int(mix[i])));
    }
    EXPECT_NEAR(peak, 16384 / 2, 400);
    PlatSleep(249);
    StepSndStream(s.get());
    EXPECT_EQ(s->state.load(), SND_PLAYING);
    EXPECT_EQ(s->fadeMode.load(), SND_FADE_OUT);
    PlatSleep(1);
    StepSndStream(s.get());
    EXPECT_EQ(s->state.load(), SND_STOPPED);
    EXPECT_EQ(s->fadeMode.load(), SND_FADE_NONE);
    EXPECT_FALSE(IsSndStreamRunning(s.get()));
    PlatMixSound(mix.data(), 4410);
    for (size_t i = 0; i < mix.size(); ++i) {
        ASSERT_EQ(mix[i], 0);
    }
}

TEST_F(SndStreamSteps, FadeInRisesLinearlyToTheVolume) {
    Make(Ogg({"tone:441:1000:0.5"}), -1, 1000, 1, 320);
    ASSERT_EQ(Open(), 1);
    std::vector<int16_t> out;
    for (int i = 0; i < 30; ++i) {
        Pass(&out);
    }
    EXPECT_EQ(s->fadeMode.load(), SND_FADE_NONE);
    EXPECT_EQ(s->state.load(), SND_PLAYING);
    // Quiet at first, full once the fade is over; a posted volume waits for the fade.
    int early = 0, late = 0;
    for (size_t i = 0; i < sndtest::FrameAt(16); ++i) {
        early = std::max(early, std::abs(int(out[i])));
    }
    for (size_t i = sndtest::FrameAt(340); i < out.size(); ++i) {
        late = std::max(late, std::abs(int(out[i])));
    }
    EXPECT_LT(early, 1200);
    EXPECT_NEAR(late, 16384, 300);
    RequestSndVolume(s.get(), 500);
    out.clear();
    for (int i = 0; i < 10; ++i) {
        Pass(&out);
    }
    late = 0;
    for (size_t i = sndtest::FrameAt(20); i < out.size(); ++i) {
        late = std::max(late, std::abs(int(out[i])));
    }
    EXPECT_NEAR(late, 16384 / 2, 300);
}

// 22.05 kHz, one second of tone and ten of silence: the silence decodes to
// far more than the ring holds from a few pages; the chunks must still fit.
TEST_F(SndStreamSteps, LongSilenceAtLowRateEndsAndStaysSilent) {
    Make(Ogg({"tone:500:1000:0.5", "silence:10000"}, 1, 22050));
    ASSERT_EQ(Open(), 1);
    std::vector<int16_t> out = Play(20000);
    EXPECT_FALSE(IsSndStreamRunning(s.get())) << "the stream stalled";
    EXPECT_GE(out.size(), sndtest::FrameAt(11000));
    EXPECT_LT(out.size(), sndtest::FrameAt(11300));
    int tone = 0;
    for (size_t i = 0; i < sndtest::FrameAt(900); ++i) {
        tone = std::max(tone, std::abs(int(out[i])));
    }
    EXPECT_GT(tone, 15000);
    for (size_t i = sndtest::FrameAt(1100); i < out.size(); ++i) {
        ASSERT_LE(std::abs(int(out[i])), 2) << "sound after the tone at frame " << i;
    }
}

// Entry a is cut short (no last page); entry b follows it in the archive with
// the same stream serial. Reading past a's end would play b.
TEST_F(SndStreamSteps, ReadsStopAtTheEntrysEnd) {
    kit::Bytes a = Ogg({"tone:440:20000:0.5"});
    kit::Bytes b = Ogg({"tone:880:3000:0.5"});
    a.resize(a.size() / 2);
    sndtest::WriteOggArc(tmp / "se.arc", {{"a", a}, {"b", b}});
    Start("se.arc", "a.ogg", 0, 0);
    ASSERT_EQ(Open(), 1);
    std::vector<int16_t> out = Play(30000);
    EXPECT_FALSE(IsSndStreamRunning(s.get()));
    EXPECT_GT(out.size(), sndtest::FrameAt(5000));
    EXPECT_LT(out.size(), sndtest::FrameAt(15000));
    sndtest::Wav w;
    for (int16_t v : out) {
        w.samples.push_back(v);
        w.samples.push_back(v);
    }
    EXPECT_GT(sndtest::Tone(w, 0, sndtest::FrameAt(300), 440), 10000);
    EXPECT_LT(sndtest::Tone(w, 0, w.Frames(), 880), 100);
}

// The entry is cut to nothing on disk while it plays: the loop's reopen
// fails, and the stream plays out what it decoded and ends, with one line
// that says so.
TEST_F(SndStreamSteps, FailedLoopRestartDrainsAndEnds) {
    ASSERT_EQ(system(("mkdir -p '" + tmp.path() + "/snd'").c_str()), 0);
    ASSERT_EQ(kit::WriteFileBytes(tmp / "snd/x.ogg", Ogg({"tone:1000:300:0.5"})), 1);
    Start("snd", "x.ogg", 1, -1);
    ASSERT_EQ(Open(), 1);
    ASSERT_EQ(truncate((tmp / "snd/x.ogg").c_str(), 0), 0);
    testing::internal::CaptureStderr();
    std::vector<int16_t> out = Play(5000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tessivon: cannot play x.ogg: " + (tmp / "snd/x.ogg") +
                  " is damaged: its start cannot be read again for the next loop\n");
    EXPECT_FALSE(IsSndStreamRunning(s.get()));
    EXPECT_EQ(s->state.load(), SND_DRAINING);
    EXPECT_EQ(s->decoder, nullptr);
    EXPECT_EQ(CountBursts(out), 1);
}

// Damage met partway through an entry (after the headers that opened it):
// the first time a stream meets it, one line names the entry, the archive
// and the damage; the passes go on over it as before (the pass that met it
// keeps nothing, the next ones decode on) to the entry's end, and meeting it
// again on the next loop tells nothing more. A whole entry tells nothing.
TEST_F(SndStreamSteps, DamageMetPartwayIsToldOnceAndTheRestPlays) {
    constexpr uint32_t kEntryMs = 20000;
    const kit::Bytes whole = Ogg({"tone:440:20000:0.5"});
    const struct {
        const char* what;
        bool damaged;
        kit::OggDamage damage;
        const char* detail;
    } cases[] = {
        {"whole", false, kit::OggDamage::GarbledPage, nullptr},
        {"garbled page", true, kit::OggDamage::GarbledPage,
         "a stretch that holds no page was skipped"},
        {"missing page", true, kit::OggDamage::MissingPage, "a page is missing"},
        {"packet that does not decode", true, kit::OggDamage::BadPacket,
         "a packet does not decode"},
        {"cut inside a page", true, kit::OggDamage::CutInPage, "it ends inside a page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::Bytes data = whole;
        std::string error;
        if (c.damaged) {
            ASSERT_EQ(kit::DamageOggPartway(whole, c.damage, &data, &error), 1) << error;
        }
        if (s) {
            DestroySndStream(s.get());
        }
        Make(data, 1); // two passes over the entry
        ASSERT_EQ(Open(), 1);
        testing::internal::CaptureStderr();
        std::vector<int16_t> out = Play(3 * kEntryMs);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(IsSndStreamRunning(s.get()));
        if (!c.damaged) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(s->fault.kind, FILE_FAULT_NONE);
        } else {
            EXPECT_EQ(err, std::string("tessivon: cannot play x.ogg: x.ogg in ") +
                               (tmp / "se.arc") + " is damaged: " + c.detail + "\n");
            EXPECT_EQ(s->fault.kind, FILE_FAULT_DAMAGED);
        }
        // Both passes played: the tone from the start and until the last
        // second of the second pass, which lies after the damage (a cut
        // entry's pass ends where it was cut, about half way).
        sndtest::Wav w;
        for (int16_t v : out) {
            w.samples.push_back(v);
            w.samples.push_back(v);
        }
        const bool cut = c.damaged && c.damage == kit::OggDamage::CutInPage;
        const uint32_t shortest = cut ? kEntryMs * 2 / 3 : kEntryMs * 3 / 2;
        ASSERT_GT(w.Frames(), sndtest::FrameAt(shortest));
        EXPECT_LT(w.Frames(), sndtest::FrameAt(2 * kEntryMs + 5000));
        const size_t last = w.Frames() - sndtest::FrameAt(1000);
        EXPECT_GT(sndtest::Tone(w, 0, sndtest::FrameAt(500), 440), 8000);
        EXPECT_GT(sndtest::Tone(w, last - sndtest::FrameAt(500), last, 440), 8000);
    }
}

// A read of the entry that fails partway (EIO from the disk) is told once
// as the archive that cannot be read, with the system's reason, not as
// damage of the entry; what was read before it plays, on each loop.
TEST_F(SndStreamSteps, AReadThatFailsPartwayIsToldWithTheSystemsReason) {
    constexpr uint32_t kEntryMs = 20000;
    const kit::Bytes entry = Ogg({"tone:440:20000:0.5"});
    Make(entry, 1); // two passes over the entry
    // The archive's bytes from the middle of the entry on cannot be read.
    const off_t start = ftello(s->entry.fp);
    fclose(s->entry.fp);
    s->entry.fp = sndtest::OpenFailingPast(tmp / "se.arc", start + off_t(entry.size() / 2), start);
    ASSERT_NE(s->entry.fp, nullptr);
    ASSERT_EQ(Open(), 1);
    testing::internal::CaptureStderr();
    std::vector<int16_t> out = Play(3 * kEntryMs);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(IsSndStreamRunning(s.get()));
    EXPECT_EQ(err, "tessivon: cannot play x.ogg: " + (tmp / "se.arc") + " cannot be read (" +
                       strerror(EIO) + ")\n");
    EXPECT_EQ(s->fault.kind, FILE_FAULT_UNREADABLE);
    // Each pass plays the part before the bytes that cannot be read: less
    // than the whole entry (a bit less than half, the headers taking some of
    // the first half's bytes), twice.
    sndtest::Wav w;
    for (int16_t v : out) {
        w.samples.push_back(v);
        w.samples.push_back(v);
    }
    EXPECT_GT(w.Frames(), sndtest::FrameAt(kEntryMs * 6 / 10));
    EXPECT_LT(w.Frames(), sndtest::FrameAt(kEntryMs + 5000));
    EXPECT_GT(sndtest::Tone(w, 0, sndtest::FrameAt(500), 440), 8000);
}

TEST_F(SndStreamSteps, DamagedOrUnsupportedHeadersFailTheOpen) {
    kit::Bytes good = Ogg({"tone:440:500"});
    kit::Bytes zeros(5000, 0);
    zeros.insert(zeros.end(), good.begin(), good.end());
    kit::Bytes cut(good.begin(), good.begin() + 200);
    kit::Bytes setup = good;
    // The setup header starts after the identification page (58 bytes) and
    // the comment packet; damage the middle of the second page.
    for (size_t i = 400; i < 1200 && i < setup.size(); i += 7) {
        setup[i] ^= 0x5A;
    }
    kit::Bytes noise(6000);
    std::mt19937 rng(7);
    for (auto& b : noise) {
        b = uint8_t(rng());
    }
    kit::Bytes onlyFirstPage(good.begin(), good.begin() + 58);
    const struct {
        const char* what;
        kit::Bytes data;
    } cases[] = {
        {"three channels", Ogg({"tone:440:500"}, 3)},
        {"no page in the first 4096 bytes", zeros},
        {"cut inside the headers", cut},
        {"only the first page", onlyFirstPage},
        {"damaged setup header", setup},
        {"noise", noise},
        {"empty", kit::Bytes{}},
    };
    for (const auto& c : cases) {
        if (s) {
            DestroySndStream(s.get());
        }
        Make(c.data);
        EXPECT_EQ(Open(), 0) << c.what;
        EXPECT_EQ(s->decoder, nullptr) << c.what;
        EXPECT_EQ(s->buffer, nullptr) << c.what;
        // The error state idles: passes do nothing.
        StepSndStream(s.get());
        EXPECT_EQ(s->state.load(), SND_ERROR) << c.what;
        EXPECT_TRUE(IsSndStreamRunning(s.get()));
    }
}

// Damaged audio pages: every variant ends (or idles in its error state) and
// nothing reads or writes out of bounds (the sanitizer builds run this).
TEST_F(SndStreamSteps, DamagedEntriesNeverCrashOrHang) {
    kit::Bytes good = Ogg({"tone:440:700:0.5", "silence:300", "tone:660:500"}, 2);
    std::mt19937 rng(12345);
    for (int variant = 0; variant < 60; ++variant) {
        kit::Bytes bad = good;
        int flips = 1 + int(rng() % 20);
        for (int i = 0; i < flips; ++i) {
            bad[rng() % bad.size()] ^= uint8_t(1 + rng() % 255);
        }
        if (variant % 3 == 0) {
            bad.resize(rng() % bad.size());
        }
        if (s) {
            DestroySndStream(s.get());
        }
        Make(bad);
        if (!Open()) {
            continue;
        }
        Play(6000);
        EXPECT_FALSE(IsSndStreamRunning(s.get())) << "variant " << variant;
    }
}

TEST_F(SndStreamSteps, MissingEntryFailsAtCreation) {
    sndtest::WriteOggArc(tmp / "se.arc", {{"x", Ogg({"tone:440:100"})}});
    s = std::make_unique<SndStream>();
    SetUpSndStream(s.get(), device, 0, "se.arc", "y.ogg", 1000, 0, 0, 0, tmp.path().c_str(), 0, 0);
    EXPECT_EQ(s->openFailed, 1);
    EXPECT_EQ(s->state.load(), SND_ERROR);
}

} // namespace
