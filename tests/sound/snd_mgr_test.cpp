// The sound manager end to end on the headless device: stream passes kept in
// step with the virtual clock, the mix written to TESSIVON_AUDIO and measured.
#include "platform/plat_clock.h"
#include "platform/plat_sound.h"
#include "script/se_entries.h"
#include "snd_fixture.h"
#include "sound/snd_device.h"
#include "sound/snd_stream.h"
#include "sound/sndmgr.h"
#include "script/script_blocks.h"
#include "sound/sound_blocks.h"

#include <cstring>

namespace {

using sndtest::FrameAt;
using sndtest::Ogg;
using sndtest::Wav;

// Run advances in whole steps of this size, so a span that is not a multiple rounds up. Run(20)
// sleeps twice, for 30 ms, while Run(990) sleeps 66 times, exactly 990 ms.
constexpr uint32_t kFrameMs = 15; // the game's frame pace

// Each test gets a temporary folder, used as both install folders with type 2, plus an empty
// sound-effect table and a WAV path. Open points the headless device at that path before it
// creates the manager, and Finish destroys the manager and reads the mix back. TearDown finishes
// any manager still open, so an assertion that stops a test midway still closes the device.
struct SndMgrRun : ::testing::Test {
    testutil::TempDir tmp;
    SndMgr mgr{};
    std::string wavPath;
    // Finish compares the length of the WAV with this value. Tests that open more than once
    // therefore set it back to 0 before each Open.
    uint32_t elapsed = 0; // virtual ms since the device opened

    void SetUp() override {
        testutil::UseHeadlessPlatform();
        // Cleared so that no sound-effect entry from an earlier test is left set. One test fills
        // its own entry.
        memset(gSeEntries, 0, sizeof gSeEntries);
        // Type 2 takes all three archives from the first folder, as the install-type table below
        // shows. Here both folders are the same temporary one.
        sndtest::SetInstall(tmp.path(), tmp.path(), 2);
        wavPath = tmp / "out.wav";
    }
    void TearDown() override {
        if (gSndMgr) {
            Finish();
        }
        unsetenv("TESSIVON_AUDIO");
    }
    void Open(int keepPlayingInactive = 0) {
        setenv("TESSIVON_AUDIO", wavPath.c_str(), 1);
        CreateSndMgr(&mgr, WND_MAIN, keepPlayingInactive);
        ASSERT_EQ(mgr.status, 0);
        // Set only once the manager has opened, so TearDown finishes only a manager that exists.
        // Finish clears it again.
        gSndMgr = &mgr;
    }
    // Frames of the game loop: 15 ms sleeps.
    void Run(uint32_t ms) {
        // The condition t < ms lets the last step overrun: Run(1500) is 100 steps, while Run(40)
        // is 3 steps and 45 ms.
        for (uint32_t t = 0; t < ms; t += kFrameMs) {
            PlatSleep(kFrameMs);
            elapsed += kFrameMs;
        }
    }
    // gSndMgr is cleared right after the destroy so that TearDown does not destroy the manager a
    // second time.
    Wav Finish() {
        DestroySndMgr(&mgr);
        gSndMgr = nullptr;
        Wav w;
        EXPECT_TRUE(sndtest::ReadWav(wavPath, &w));
        // The frames are counted on the clock from its start: one may round either way.
        EXPECT_NEAR(double(w.Frames()), double(FrameAt(elapsed)), 1);
        return w;
    }
};

// Gives the ratio of two amplitudes in decibels: halving gives 20 × log10(0.5) ≈ -6.02.
double Db(double a, double b) {
    return 20 * std::log10(a / b);
}

// Runs one pass at volume 1000 and one at 500, each measured from 200 to 1200 ms, clear of the
// start and end of the two-second tone. A sine with a peak of 16384 has an RMS of 16384/√2 ≈
// 11585. Volume 500 must come out 6.02 dB lower, which is a halving of the amplitude.
TEST_F(SndMgrRun, HalfVolumeIsSixDecibelsDown) {
    sndtest::WriteOggArc(tmp / "se.arc", {{"tone", Ogg({"tone:440:2000:0.5"})}});
    double rms[2];
    const int32_t volumes[2] = {1000, 500};
    for (int i = 0; i < 2; ++i) {
        elapsed = 0;
        Open();
        ASSERT_EQ(PlaySnd(&mgr, 0, "tone.ogg", SND_SE, volumes[i], 0, 0, 0), 1);
        Run(1500);
        Wav w = Finish();
        rms[i] = sndtest::Rms(w, FrameAt(200), FrameAt(1200));
    }
    EXPECT_NEAR(rms[0], 16384 / std::sqrt(2.0), 200);
    EXPECT_NEAR(Db(rms[1], rms[0]), -6.02, 0.05);
}

TEST_F(SndMgrRun, CrossFadeMovesFromTheOldTrackToTheNewOverTheFade) {
    sndtest::WriteOggArc(tmp / "bgm.arc", {{"a440", Ogg({"tone:440:1000:0.5"})},
                                           {"b880", Ogg({"tone:880:1000:0.5"})}});
    Open();
    ASSERT_EQ(PlayBgm(&mgr, "a440.ogg", 1000, 1, 0), 1); // a 0 ms fade: at once, full volume
    EXPECT_EQ(mgr.bgmToggle, 1);
    Run(990);
    const uint32_t fadeAt = elapsed;
    ASSERT_EQ(PlayBgm(&mgr, "b880.ogg", 1000, 1, 1500), 1);
    // The toggle flips with each track. The first track went to SND_BGM_SLOT + 1, the slot that
    // stops after the fade, and the new one to SND_BGM_SLOT.
    EXPECT_EQ(mgr.bgmToggle, 0);
    Run(300);
    // Both music slots play while the fade runs; the old one stops at its end.
    EXPECT_EQ(IsSndSlotPlaying(mgr.device, SND_BGM_SLOT), 1);
    EXPECT_EQ(IsSndSlotPlaying(mgr.device, SND_BGM_SLOT + 1), 1);
    Run(1500);
    EXPECT_EQ(IsSndSlotPlaying(mgr.device, SND_BGM_SLOT + 1), 0);
    EXPECT_EQ(IsSndSlotPlaying(mgr.device, SND_BGM_SLOT), 1);
    Wav w = Finish();

    // Gives the amplitude of freq over 100 ms, starting ms after the fade began. ms is unsigned,
    // so -200 wraps and fadeAt + ms wraps back. With fadeAt at 990 the window runs from 790 to 890
    // ms, before the fade.
    auto at = [&](uint32_t ms, double freq) {
        return sndtest::Tone(w, FrameAt(fadeAt + ms), FrameAt(fadeAt + ms + 100), freq);
    };
    EXPECT_NEAR(at(-200, 440), 16384, 300);
    EXPECT_LT(at(-200, 880), 100);
    double prevOld = 1e9, prevNew = -1;
    // Windows start at 100, 300 … 1300 ms, and t is taken at the middle of each window. At 100 ms
    // t = 0.1, so the old track should be at volume 900 and the new one at 100. The formula reads
    // the result of VolumeToDsb as hundredths of a decibel: amplitude = 16384 × 10^(dsb / 2000).
    for (uint32_t ms = 100; ms <= 1300; ms += 200) {
        double old = at(ms, 440), fresh = at(ms, 880);
        // Linear volumes: the old track at 1 - t, the new at t (within a 16 ms step).
        double t = (ms + 50) / 1500.0;
        EXPECT_NEAR(old, 16384 * std::pow(10, VolumeToDsb(int32_t(1000 * (1 - t))) / 2000.0), 600)
            << ms;
        EXPECT_NEAR(fresh, 16384 * std::pow(10, VolumeToDsb(int32_t(1000 * t)) / 2000.0), 600)
            << ms;
        // In each window the old track must be quieter, and the new one louder, than in the window
        // before.
        EXPECT_LT(old, prevOld);
        EXPECT_GT(fresh, prevNew);
        prevOld = old;
        prevNew = fresh;
    }
    // 1600 ms is past the 1500 ms fade, so only the new track is left.
    EXPECT_LT(at(1600, 440), 100);
    EXPECT_NEAR(at(1600, 880), 16384, 300);
}

TEST_F(SndMgrRun, LoopingEntryHasNoClickAtItsSeam) {
    // 441 Hz at 44.1 kHz: exactly 100 frames a period, 441 periods an entry.
    sndtest::WriteOggArc(tmp / "se.arc", {{"loop", Ogg({"tone:441:1000:0.5"}, 1, 44100, 0.6f)}});
    Open();
    ASSERT_EQ(PlaySnd(&mgr, 1, "loop.ogg", SND_SE, 1000, 1, 0, 0), 1);
    Run(3600);
    Wav w = Finish();
    // The steepest step of the tone itself is 16384 x 2 pi x 441 / 44100 = 1029.
    int steepest = 0;
    size_t where = 0;
    // Starting at 50 ms skips the onset of the tone from silence, which is not a seam.
    for (size_t i = FrameAt(50); i + 1 < w.Frames(); ++i) {
        int d = std::abs(w.Left(i + 1) - w.Left(i));
        if (d > steepest) {
            steepest = d;
            where = i;
        }
    }
    // A seam that broke the wave would jump by more than the steepest step of the tone itself,
    // which is 1029.
    EXPECT_LT(steepest, 1200) << "at frame " << where;
    // And the level holds through every seam.
    for (uint32_t ms = 100; ms + 100 < 3600; ms += 50) {
        // Each 50 ms window must keep the full level of 11585 (16384/√2), since a gap or a dip at
        // a seam would lower it. The last 100 ms are left out.
        ASSERT_NEAR(sndtest::Rms(w, FrameAt(ms), FrameAt(ms + 50)), 11585, 300) << ms;
    }
}

TEST_F(SndMgrRun, NothingPlaysAfterAStop) {
    sndtest::WriteOggArc(tmp / "se.arc", {{"loop", Ogg({"tone:500:700:0.5"})}});
    // The voice runs for 5000 ms, so it is still going when the stop comes at 900 ms.
    sndtest::WriteOggArc(tmp / "voice.arc", {{"v", Ogg({"tone:300:5000:0.5"})}});
    Open();
    ASSERT_EQ(PlaySnd(&mgr, 2, "loop.ogg", SND_SE, 1000, 1, 0, 0), 1);
    ASSERT_EQ(PlaySnd(&mgr, 0, "v.ogg", SND_VOICE, 1000, 0, 0, 0), 1);
    Run(900);
    EXPECT_EQ(IsSndPlaying(&mgr, 2, SND_SE), 1);
    EXPECT_EQ(IsAnyVoicePlaying(), 1);
    const uint32_t stopAt = elapsed;
    // The stops act at once: the playing checks right after them give 0 without any time passing.
    StopAllSe();
    StopAllVoices();
    EXPECT_EQ(IsSndPlaying(&mgr, 2, SND_SE), 0);
    EXPECT_EQ(IsAnyVoicePlaying(), 0);
    Run(600);
    Wav w = Finish();
    // The mix is loud just before the stop, and every sample is zero from the frame of the stop
    // on, so no sample is heard after it.
    EXPECT_GT(sndtest::MaxAbs(w, FrameAt(stopAt - 100), FrameAt(stopAt)), 10000);
    EXPECT_EQ(sndtest::MaxAbs(w, FrameAt(stopAt), w.Frames()), 0);
}

TEST_F(SndMgrRun, SameInputsGiveTheSameAudio) {
    sndtest::WriteOggArc(tmp / "bgm.arc", {{"m", Ogg({"tone:330:800:0.4", "tone:660:600:0.3"})}});
    sndtest::WriteOggArc(tmp / "se.arc", {{"s", Ogg({"tone:1200:150:0.4"}, 2, 22050)}});
    kit::Bytes runs[2];
    for (auto& bytes : runs) {
        elapsed = 0;
        Open();
        ASSERT_EQ(PlayBgm(&mgr, "m.ogg", 800, 1, 700), 1);
        Run(450);
        ASSERT_EQ(PlaySnd(&mgr, 3, "s.ogg", SND_SE, 600, 0, 1, 100), 1);
        SetBgmVolume(&mgr, 400);
        Run(600);
        FadeOutBgm(&mgr, 500);
        Run(900);
        Finish();
        ASSERT_EQ(kit::ReadFileBytes(wavPath, &bytes), 1);
    }
    // Run(450), Run(600) and Run(900) are all whole steps, 1950 ms in total. FrameAt(1950) is
    // 85995 frames of 4 bytes each (two 16-bit channels), after the 44-byte header.
    EXPECT_EQ(runs[0].size(), 44u + FrameAt(1950) * 4);
    // The two passes must match byte for byte, including the fades, the volume change and the
    // 22050 Hz effect.
    EXPECT_TRUE(runs[0] == runs[1]);
}

TEST_F(SndMgrRun, SoundEffectWaitsEndWithTheEffect) {
    sndtest::WriteOggArc(tmp / "se.arc", {{"short", Ogg({"tone:700:300:0.5"})}});
    Open();
    gSeEntries[1] = SeEntry{1, 0, 1, 1, 10, "short.ogg"};
    ASSERT_EQ(PlaySnd(&mgr, 1, "short.ogg", SND_SE, 1000, 0, 0, 0), 1);
    int waits = 0;
    // PollSeWaits is called once per 15 ms frame for as long as it reports a wait, up to a cap of
    // 100 frames (1500 ms).
    while (PollSeWaits() && waits < 100) {
        Run(kFrameMs);
        waits++;
    }
    // Heard to its last sample, then released at once.
    EXPECT_GE(waits * kFrameMs, 300u);
    // The bound is the 300 ms entry plus up to two 16 ms steps and one frame, which makes 20 to 23
    // frames.
    EXPECT_LE(waits * kFrameMs, 300u + 2 * 16 + kFrameMs);
    // The wait and loop fields are cleared, but the entry stays in use.
    EXPECT_EQ(gSeEntries[1].wait, 0);
    EXPECT_EQ(gSeEntries[1].loop, 0);
    EXPECT_EQ(gSeEntries[1].inUse, 1);
}

TEST_F(SndMgrRun, ChannelsOutsideTheirRangeAreRefused) {
    sndtest::WriteOggArc(tmp / "se.arc", {{"a", Ogg({"tone:440:3000"})}});
    sndtest::WriteOggArc(tmp / "voice.arc", {{"a", Ogg({"tone:440:3000"})}});
    Open();
    // Sound-effect channel 9 and voice channel 5 are valid, and they keep playing through the
    // refused calls below.
    ASSERT_EQ(PlaySnd(&mgr, 9, "a.ogg", SND_SE, 1000, 1, 0, 0), 1);
    ASSERT_EQ(PlaySnd(&mgr, 5, "a.ogg", SND_VOICE, 1000, 1, 0, 0), 1);
    // Each of these channels is refused for both kinds, since 9 is accepted but 10 is not. The
    // stops and volume change on them must leave channels 9 and 5 alone.
    for (int32_t channel : {-1, -10, 10, 128}) {
        EXPECT_EQ(PlaySnd(&mgr, channel, "a.ogg", SND_VOICE, 1000, 0, 0, 0), 0) << channel;
        EXPECT_EQ(PlaySnd(&mgr, channel, "a.ogg", SND_SE, 1000, 0, 0, 0), 0) << channel;
        StopSnd(&mgr, channel, SND_VOICE);
        StopSnd(&mgr, channel, SND_SE);
        SetSndVolume(&mgr, channel, SND_VOICE, 0);
        EXPECT_EQ(IsSndPlaying(&mgr, channel, SND_SE), 0);
    }
    Run(100);
    // Voice channel -1 is not sound-effect channel 9.
    EXPECT_EQ(IsSndPlaying(&mgr, 9, SND_SE), 1);
    // The group stops leave voice channels 4..9 alone.
    StopAllVoices();
    // Channel 5 plays on after StopAllVoices, yet IsAnyVoicePlaying gives 0. It looks only at the
    // channels that the group stop covers.
    EXPECT_EQ(IsSndPlaying(&mgr, 5, SND_VOICE), 1);
    EXPECT_EQ(IsAnyVoicePlaying(), 0);
    // Slots outside the range of the device are refused. The 32-stream test below uses slots 30 to
    // 61.
    for (int32_t slot : {-1, 128, 1000}) {
        EXPECT_EQ(OpenSndSlot(mgr.device, slot, "se.arc", "a.ogg", 1000, 0, 0, 0,
                              tmp.path().c_str(), 0, 0),
                  0);
    }
}

TEST_F(SndMgrRun, ABadEntryIsReportedTheSameWhateverTheThreadDid) {
    kit::Bytes noise(6000, 0x33);
    sndtest::WriteOggArc(tmp / "se.arc", {{"bad", noise}, {"good", Ogg({"tone:440:500"})}});
    Open();
    // The three passes give the stream thread no time, then 30 ms, then 45 ms before the check,
    // because Run rounds up to whole frames. The same channel is opened again on each pass.
    for (int i = 0; i < 3; ++i) {
        // The entry opens: the header error is found by the first pass and idles the stream.
        EXPECT_EQ(PlaySnd(&mgr, 0, "bad.ogg", SND_SE, 1000, 0, 0, 0), 1);
        EXPECT_EQ(IsSndPlaying(&mgr, 0, SND_SE), 1); // starting
        Run(i * 20);
        if (i > 0) {
            EXPECT_EQ(IsSndPlaying(&mgr, 0, SND_SE), 0);
            // Once any time has passed, the stream has found the bad header: it is no longer
            // playing and its state is SND_ERROR.
            EXPECT_EQ(mgr.device->slots[0]->state.load(), SND_ERROR);
        }
        // A missing entry fails at once and leaves the slot empty.
        EXPECT_EQ(PlaySnd(&mgr, 1, "none.ogg", SND_SE, 1000, 0, 0, 0), 0);
        // A missing entry leaves no slot object behind, unlike the bad entry, which opens.
        EXPECT_EQ(mgr.device->slots[1], nullptr);
    }
}

TEST_F(SndMgrRun, InstallTypeChoosesWhereEachArchiveComesFrom) {
    ASSERT_EQ(system(("mkdir -p '" + tmp.path() + "/dir' '" + tmp.path() + "/src'").c_str()), 0);
    for (const char* where : {"dir", "src"}) {
        // Each archive holds one entry named after its folder, so the name that plays shows which
        // folder the archive came from.
        for (const char* arc : {"bgm.arc", "se.arc", "voice.arc"}) {
            sndtest::WriteOggArc(tmp / (std::string(where) + "/" + arc),
                                 {{where, Ogg({"tone:440:200"})}});
        }
    }
    // Type 0 takes every archive from src, and type 1 takes music and effects from dir but voices
    // from src. Types 2 and 3 take every archive from dir.
    const struct {
        int type;
        const char *bgm, *se, *voice;
    } cases[] = {{0, "src", "src", "src"},
                 {1, "dir", "dir", "src"},
                 {2, "dir", "dir", "dir"},
                 {3, "dir", "dir", "dir"}};
    Open();
    for (const auto& c : cases) {
        sndtest::SetInstall(tmp / "dir", tmp / "src", c.type);
        EXPECT_EQ(PlayBgm(&mgr, (std::string(c.bgm) + ".ogg").c_str(), 1000, 0, 0), 1) << c.type;
        EXPECT_EQ(PlaySnd(&mgr, 0, (std::string(c.se) + ".ogg").c_str(), SND_SE, 1000, 0, 0, 0), 1)
            << c.type;
        EXPECT_EQ(
            PlaySnd(&mgr, 0, (std::string(c.voice) + ".ogg").c_str(), SND_VOICE, 1000, 0, 0, 0), 1)
            << c.type;
        // The voice entry of the other folder must fail, which shows the voice archive was not
        // also found in the folder it should not come from.
        const char* other = std::strcmp(c.voice, "dir") == 0 ? "src.ogg" : "dir.ogg";
        EXPECT_EQ(PlaySnd(&mgr, 1, other, SND_VOICE, 1000, 0, 0, 0), 0) << c.type;
    }
}

TEST_F(SndMgrRun, InactiveWindowSilencesAllButGlobalSound) {
    sndtest::WriteOggArc(tmp / "se.arc", {{"t", Ogg({"tone:441:1000:0.5"})}});
    // global is passed as keepPlayingInactive. With 0, losing the focus must silence the effect,
    // while with 1 the effect plays on.
    for (int global : {0, 1}) {
        elapsed = 0;
        Open(global);
        ASSERT_EQ(PlaySnd(&mgr, 0, "t.ogg", SND_SE, 1000, 1, 0, 0), 1);
        Run(300);
        PlatSetSoundFocus(0);
        const uint32_t off = elapsed;
        Run(300);
        PlatSetSoundFocus(1);
        const uint32_t on = elapsed;
        Run(300);
        Wav w = Finish();
        // The tone is loud in both passes from 100 ms, after the start, up to the focus loss.
        // After the focus returns it is loud again within 250 ms.
        EXPECT_GT(sndtest::Rms(w, FrameAt(100), FrameAt(off)), 10000);
        if (global) {
            EXPECT_GT(sndtest::Rms(w, FrameAt(off), FrameAt(on)), 10000);
        } else {
            // Every sample is zero for the whole time without focus.
            EXPECT_EQ(sndtest::MaxAbs(w, FrameAt(off), FrameAt(on)), 0);
        }
        EXPECT_GT(sndtest::Rms(w, FrameAt(on), FrameAt(on + 250)), 10000);
    }
}

// 32 streams of the same one-second entry started in one frame play
// sample-aligned: the mix is 32 times one stream (every sample a multiple of
// 32) and repeats every second exactly. A gap in any stream breaks both.
TEST_F(SndMgrRun, ThirtyTwoStreamsForAMinuteWithoutAGap) {
    // An amplitude of 0.03 keeps 32 summed streams at a peak of about 31456, under 32767. Nothing
    // clips, so the sum stays 32 times one stream.
    sndtest::WriteOggArc(tmp / "se.arc", {{"t", Ogg({"tone:441:1000:0.03"}, 2, 44100)}});
    Open();
    // Slots 30 to 61 give 32 streams, all opened in the same frame.
    for (int32_t slot = 30; slot < 62; ++slot) {
        ASSERT_EQ(OpenSndSlot(mgr.device, slot, "se.arc", "t.ogg", 1000, -1, 0, 0,
                              tmp.path().c_str(), 0, 0),
                  1);
    }
    Run(60000);
    for (int32_t slot = 30; slot < 62; ++slot) {
        EXPECT_EQ(IsSndSlotPlaying(mgr.device, slot), 1);
    }
    Wav w = Finish();
    // 32 × 0.03 × 32767 / √2 ≈ 22243, the RMS of 32 aligned copies of the tone.
    EXPECT_NEAR(sndtest::Rms(w, FrameAt(100), FrameAt(1100)), 32 * 0.03 * 32767 / std::sqrt(2.0),
                300);
    // This is 44100 frames. 441 periods of the 441 Hz tone fit exactly into one second, so a mix
    // without gaps repeats every second.
    const size_t period = FrameAt(1000);
    size_t start = 0;
    // Leading silent frames are skipped, and the mix must start within 50 ms, which is 2205
    // frames.
    while (start < w.Frames() && w.Left(start) == 0) {
        ++start;
    }
    ASSERT_LT(start, FrameAt(50));
    for (size_t i = start; i < w.Frames(); ++i) {
        // A stream out of step with the others would leave sums that are not multiples of 32.
        ASSERT_EQ(w.samples[2 * i] % 32, 0) << "frame " << i;
        ASSERT_EQ(w.samples[2 * i + 1] % 32, 0) << "frame " << i;
        if (i + period < w.Frames()) {
            ASSERT_EQ(w.Left(i), w.Left(i + period)) << "frame " << i;
        }
    }
}

} // namespace
