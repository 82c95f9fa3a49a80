// The platform's movie area on kit-made clips, headless: the frame the clock
// puts at a time, the clock following the sound, seeking, pausing, files
// that are no good movies, files cut short, and paths the system refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "kit/movie.h"
#include "movie_damage.h"
#include "platform/plat.h"
#include "platform/plat_clock.h"
#include "platform/plat_movie.h"
#include "platform/plat_sound.h"
#include "plat_test_util.h"
#include "test_util.h"

namespace {

using movietest::CutFile;
using movietest::DamagePlayed;
using movietest::HasFfmpegCommand;
using movietest::kFormat32;
using movietest::PlayForDamage;

constexpr int kTolerance = 12; // the codec's rounding of flat colours

kit::MovieClip ThreeColours() {
    kit::MovieClip clip;
    clip.runs = {{255, 0, 0, 5}, {0, 255, 0, 5}, {0, 0, 255, 5}}; // 200 ms each
    return clip;
}

struct Picture {
    int32_t width = 0, height = 0, pitch = 0;
    std::vector<uint8_t> px;
    // The colour at the centre as R, G, B.
    void Centre(int* r, int* g, int* b) const {
        const uint8_t* p = px.data() + size_t(height / 2) * pitch + size_t(width / 2) * 4;
        *b = p[0];
        *g = p[1];
        *r = p[2];
    }
};

::testing::AssertionResult ShowsRun(const Picture& pic, const kit::MovieColourRun& run) {
    int r, g, b;
    pic.Centre(&r, &g, &b);
    if (std::abs(r - run.r) <= kTolerance && std::abs(g - run.g) <= kTolerance &&
        std::abs(b - run.b) <= kTolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "shows " << r << "," << g << "," << b << " for "
                                         << int(run.r) << "," << int(run.g) << "," << int(run.b);
}

class PlatMovieTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("TESSIVON_PLATFORM", "headless", 1);
        unsetenv("TESSIVON_AUDIO");
        PlatInit();
    }
    void TearDown() override {
        PlatCloseMovie(movie_);
        PlatShutdown();
    }
    std::string Write(const kit::MovieClip& clip, const std::string& name = "clip.avi") {
        std::string error;
        EXPECT_EQ(kit::WriteMovieClip(tmp_ / name, clip, &error), 1) << error;
        return tmp_ / name;
    }
    void Open(const std::string& path, int64_t startMs = 0) {
        movie_ = PlatOpenMovie(path.c_str(), startMs, kFormat32);
        ASSERT_NE(movie_, nullptr);
        PlatGetMovieSize(movie_, &pic_.width, &pic_.height);
        pic_.pitch = pic_.width * 4;
        pic_.px.assign(size_t(pic_.pitch) * pic_.height, 0);
    }
    int Update() { return PlatUpdateMovie(movie_, pic_.px.data(), pic_.pitch); }
    testutil::TempDir tmp_;
    PlatMovie* movie_ = nullptr;
    Picture pic_;
};

TEST_F(PlatMovieTest, TheClockPicksTheFrameAndTheMovieEndsAfterItsLastFrame) {
    kit::MovieClip clip = ThreeColours();
    Open(Write(clip));
    EXPECT_EQ(pic_.width, 160);
    EXPECT_EQ(pic_.height, 120);
    EXPECT_EQ(PlatMovieHasSound(movie_), 0);
    ASSERT_EQ(PlatStartMovie(movie_, nullptr, 0), 1);
    // Updates every 15 ms, as the frame loop does; the times are the clock's.
    int64_t ended = -1;
    for (int step = 0; step < 100 && ended < 0; ++step) {
        int64_t t = PlatGetMovieTime(movie_);
        if (Update() == 0) {
            ended = t;
            break;
        }
        EXPECT_TRUE(ShowsRun(pic_, kit::MovieRunAt(clip, int32_t(t)))) << "at " << t << " ms";
        PlatSleep(15);
    }
    // The last frame (560 ms) shows for its 40 ms: the end is seen at 600 ms
    // or in the frame after.
    EXPECT_GE(ended, 600);
    EXPECT_LT(ended, 615);
}

TEST_F(PlatMovieTest, AStartTimeSkipsWhatLiesBeforeAndPausingStopsTheClock) {
    kit::MovieClip clip = ThreeColours();
    Open(Write(clip), 300);
    ASSERT_EQ(PlatStartMovie(movie_, nullptr, 0), 1);
    EXPECT_EQ(PlatGetMovieTime(movie_), 300);
    ASSERT_EQ(Update(), 1);
    EXPECT_TRUE(ShowsRun(pic_, clip.runs[1]));
    PlatPauseMovie(movie_);
    PlatSleep(500);
    EXPECT_EQ(PlatGetMovieTime(movie_), 300);
    ASSERT_EQ(Update(), 1);
    EXPECT_TRUE(ShowsRun(pic_, clip.runs[1]));
    PlatResumeMovie(movie_);
    PlatSleep(150);
    EXPECT_EQ(PlatGetMovieTime(movie_), 450);
    ASSERT_EQ(Update(), 1);
    EXPECT_TRUE(ShowsRun(pic_, clip.runs[2]));
}

// The clock follows the sound: it moves by what the mixer took, and the tone
// comes out at its time and level.
TEST_F(PlatMovieTest, TheSoundPlaysThroughTheMixerAndDrivesTheClock) {
    kit::MovieClip clip = ThreeColours();
    clip.toneHz = 1000;
    clip.toneAmp = 0.5;
    clip.toneStartMs = 100;
    clip.toneMs = 200;
    Open(Write(clip));
    ASSERT_EQ(PlatMovieHasSound(movie_), 1);
    PlatSoundDevice* device = nullptr;
    ASSERT_EQ(PlatOpenSoundDevice(PLAT_SOUND_MANUAL, &device), 0);
    ASSERT_EQ(PlatStartMovie(movie_, device, 1), 1);
    constexpr uint32_t kChunk = PLAT_SOUND_RATE / 100; // 10 ms
    std::vector<int16_t> out;
    std::vector<int16_t> chunk(kChunk * 2);
    int64_t endedAt = -1;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(PlatGetMovieTime(movie_), 10 * i);
        if (Update() == 0) {
            endedAt = 10 * i;
            break;
        }
        EXPECT_TRUE(ShowsRun(pic_, kit::MovieRunAt(clip, 10 * i))) << "at " << 10 * i << " ms";
        PlatMixSound(chunk.data(), kChunk);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    EXPECT_GE(endedAt, 600);
    EXPECT_LE(endedAt, 610);
    auto rms = [&](int fromMs, int toMs) {
        double sum = 0;
        size_t from = size_t(fromMs) * PLAT_SOUND_RATE / 1000,
               to = size_t(toMs) * PLAT_SOUND_RATE / 1000;
        for (size_t i = from; i < to; ++i) {
            sum += double(out[2 * i]) * out[2 * i];
        }
        return std::sqrt(sum / double(to - from));
    };
    EXPECT_LT(rms(0, 95), 1.0);
    EXPECT_NEAR(rms(110, 290), 0.5 * 32767 / std::sqrt(2.0), 200);
    EXPECT_LT(rms(305, 590), 1.0);
    PlatCloseMovie(movie_);
    movie_ = nullptr;
    PlatCloseSoundDevice(device);
}

// What a movie played through a manual mixer in 10 ms steps gave.
struct Played {
    std::vector<Picture> pictures; // after each update while it ran
    int64_t endedAt = -1;          // the clock at the update that reported the end
    std::vector<int16_t> sound;    // stereo, from the start
    // The root mean square of a channel over [fromMs, toMs).
    double Rms(int channel, int fromMs, int toMs) const {
        double sum = 0;
        size_t from = size_t(fromMs) * PLAT_SOUND_RATE / 1000,
               to = size_t(toMs) * PLAT_SOUND_RATE / 1000;
        for (size_t i = from; i < to && 2 * i + 1 < sound.size(); ++i) {
            sum += double(sound[2 * i + channel]) * sound[2 * i + channel];
        }
        return std::sqrt(sum / double(to - from));
    }
};

Played PlayThroughMixer(const std::string& path, int64_t startMs = 0) {
    Played out;
    PlatMovie* m = PlatOpenMovie(path.c_str(), startMs, kFormat32);
    EXPECT_NE(m, nullptr);
    if (m == nullptr) {
        return out;
    }
    Picture pic;
    PlatGetMovieSize(m, &pic.width, &pic.height);
    pic.pitch = pic.width * 4;
    pic.px.assign(size_t(pic.pitch) * pic.height, 0);
    PlatSoundDevice* device = nullptr;
    EXPECT_EQ(PlatOpenSoundDevice(PLAT_SOUND_MANUAL, &device), 0);
    EXPECT_EQ(PlatStartMovie(m, device, 1), 1);
    constexpr uint32_t kChunk = PLAT_SOUND_RATE / 100;
    std::vector<int16_t> chunk(kChunk * 2);
    for (int i = 0; i < 1000; ++i) {
        int64_t t = PlatGetMovieTime(m);
        if (PlatUpdateMovie(m, pic.px.data(), pic.pitch) == 0) {
            out.endedAt = t;
            break;
        }
        out.pictures.push_back(pic);
        PlatMixSound(chunk.data(), kChunk);
        out.sound.insert(out.sound.end(), chunk.begin(), chunk.end());
    }
    PlatCloseMovie(m);
    PlatCloseSoundDevice(device);
    return out;
}

// The three colours with a tone, in a container that keeps fine times: nut
// (the kit's default codecs) or an MPEG program stream (MPEG-1 pictures, MP2
// sound).
kit::MovieClip FineClip(bool mpeg) {
    kit::MovieClip clip = ThreeColours();
    clip.container = mpeg ? "mpeg" : "nut";
    if (mpeg) {
        clip.videoCodec = "mpeg1video";
        clip.soundCodec = "mp2";
    }
    clip.toneHz = 440;
    clip.toneMs = 600;
    return clip;
}

// Files whose picture starts a little after their sound (as the ffmpeg
// command line writes MPEG program streams): the first update already shows
// the first picture rather than the empty frame, also when the movie is
// opened again in the middle, as after a display-mode switch.
TEST_F(PlatMovieTest, APictureStartingAfterTheSoundIsShownAtTheFirstUpdate) {
    struct Case {
        const char* name;
        bool mpeg;
        int32_t videoStartMs;
        int64_t startMs;
    } cases[] = {
        {"nut, at the start", false, 11, 0},
        {"mpeg, at the start", true, 11, 0},
        {"mpeg, half a frame late", true, 20, 0},
        {"nut, opened again at 300 ms", false, 11, 300},
        {"mpeg, opened again past the first picture", true, 11, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::MovieClip clip = FineClip(c.mpeg);
        clip.videoStartMs = c.videoStartMs;
        Played p = PlayThroughMixer(Write(clip, "late.bin"), c.startMs);
        ASSERT_FALSE(p.pictures.empty());
        EXPECT_TRUE(ShowsRun(p.pictures[0], kit::MovieRunAt(clip, int32_t(c.startMs))));
    }
}

// The movie ends with its picture: sound that lasts longer is cut there, and
// sound that ends sooner leaves the picture running to its end.
TEST_F(PlatMovieTest, TheMovieEndsWhenItsLastPictureWasShown) {
    struct Case {
        const char* name;
        int32_t soundMs;
        int32_t videoStartMs;
        int64_t endMs; // the clock when the last picture has been shown
    } cases[] = {
        {"sound three times as long", 1800, 0, 600},
        {"sound shorter", 300, 0, 600},
        {"sound as long", 600, 0, 600},
        {"picture late, sound longer", 1800, 11, 611},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::MovieClip clip = FineClip(false);
        clip.toneMs = c.soundMs;
        clip.soundMs = c.soundMs;
        clip.videoStartMs = c.videoStartMs;
        Played p = PlayThroughMixer(Write(clip, "long.nut"));
        EXPECT_GE(p.endedAt, c.endMs);
        EXPECT_LT(p.endedAt, c.endMs + 10);
    }
}

// Mono sound plays at its own level on both sides, as stereo sound does on
// each of its sides.
TEST_F(PlatMovieTest, MonoSoundPlaysAtItsLevelOnBothSides) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        kit::MovieClip clip = ThreeColours();
        clip.toneHz = 1000;
        clip.toneAmp = 0.5;
        clip.toneMs = 600;
        clip.soundChannels = channels;
        Played p = PlayThroughMixer(Write(clip));
        const double want = 0.5 * 32767 / std::sqrt(2.0);
        EXPECT_NEAR(p.Rms(0, 100, 500), want, want * 0.01);
        EXPECT_NEAR(p.Rms(1, 100, 500), want, want * 0.01);
    }
}

// Without a sound device the sound is not played, and a long one must not
// pile up until the decoding stalls: the movie plays to its end.
TEST_F(PlatMovieTest, ALongMovieWithSoundButNoDevicePlaysToItsEnd) {
    kit::MovieClip clip;
    clip.fps = 5;
    clip.runs = {{255, 0, 0, 90}, {0, 0, 255, 90}}; // 18 s each
    clip.toneHz = 440;
    clip.toneMs = 36000;
    Open(Write(clip));
    ASSERT_EQ(PlatStartMovie(movie_, nullptr, 0), 1);
    int64_t ended = -1;
    for (int step = 0; step < 400 && ended < 0; ++step) {
        int64_t t = PlatGetMovieTime(movie_);
        if (Update() == 0) {
            ended = t;
        } else if (t % 6000 == 0) {
            EXPECT_TRUE(ShowsRun(pic_, kit::MovieRunAt(clip, int32_t(t)))) << "at " << t << " ms";
        }
        PlatSleep(100);
    }
    EXPECT_EQ(ended, 36000);
}

// Files that are no good movies: refused at the open with a reason, or (when
// the damage lies inside the stream) played as far as they go; never a crash
// or a hang.
TEST_F(PlatMovieTest, DamagedAndForeignFilesAreRefusedOrEndCleanly) {
    kit::Bytes good;
    std::string error;
    ASSERT_EQ(kit::BuildMovieClip(ThreeColours(), &good, &error), 1) << error;
    kit::MovieClip wide = ThreeColours();
    wide.width = 4112;
    wide.height = 16;
    kit::Bytes tooWide;
    ASSERT_EQ(kit::BuildMovieClip(wide, &tooWide, &error), 1) << error;
    // A WAV file: a container FFmpeg knows, without pictures.
    kit::Bytes wav = {'R', 'I', 'F',  'F',  44, 0, 0, 0, 'W', 'A', 'V', 'E',  'f',
                      'm', 't', ' ',  16,   0,  0, 0, 1, 0,   1,   0,   0x44, 0xAC,
                      0,   0,   0x88, 0x58, 1,  0, 2, 0, 16,  0,   'd', 'a',  't',
                      'a', 8,   0,    0,    0,  1, 0, 2, 0,   3,   0,   4,    0};
    kit::Bytes truncated(good.begin(), good.begin() + long(good.size() / 3));
    kit::Bytes scrambled = good;
    for (size_t i = good.size() / 4; i < good.size(); i += 97) {
        scrambled[i] ^= 0x5A;
    }
    struct Case {
        const char* name;
        kit::Bytes bytes;
        const char* reason; // the open refuses it with this reason; NULL: it opens
    } cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a movie file"},
        {"empty", {}, "not a movie file"},
        {"sound only", wav, "no video stream"},
        {"too wide", tooWide, "frame size outside 1..4096"},
        {"truncated", truncated, nullptr},
        {"scrambled", scrambled, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = tmp_ / "bad.avi";
        ASSERT_EQ(kit::WriteFileBytes(path, c.bytes), 1);
        testing::internal::CaptureStderr();
        PlatMovie* m = PlatOpenMovie(path.c_str(), 0, kFormat32);
        std::string err = testing::internal::GetCapturedStderr();
        if (c.reason != nullptr) {
            EXPECT_EQ(m, nullptr);
            EXPECT_EQ(err, "tessivon: movie " + path + ": " + c.reason + "\n");
            continue;
        }
        if (m == nullptr) {
            EXPECT_NE(err.find("tessivon: movie " + path + ": "), std::string::npos);
            continue;
        }
        int32_t w, h;
        PlatGetMovieSize(m, &w, &h);
        std::vector<uint8_t> px(size_t(w) * h * 4);
        ASSERT_EQ(PlatStartMovie(m, nullptr, 0), 1);
        int steps = 0;
        while (PlatUpdateMovie(m, px.data(), w * 4) == 1 && steps < 1000) {
            PlatSleep(15);
            ++steps;
        }
        EXPECT_LT(steps, 1000) << "never ended";
        PlatCloseMovie(m);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlatOpenMovie((tmp_ / "missing.avi").c_str(), 0, kFormat32), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tessivon: movie " + (tmp_ / "missing.avi") + ": no such file\n");
}

// A named pipe (no writer) or a folder in the movie's place is refused at
// once, through the movie's own failure: one line with the reason.
TEST_F(PlatMovieTest, AMovieThatIsNotARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo((tmp_ / "pipe.avi").c_str(), 0644), 0);
    std::filesystem::create_directories(tmp_ / "folder.avi");
    struct Case {
        std::string path;
        const char* what;
    } cases[] = {
        {tmp_ / "pipe.avi", "a named pipe, not a regular file"},
        {tmp_ / "folder.avi", "a folder, not a regular file"},
    };
    for (const Case& c : cases) {
        std::string errPath = tmp_ / "err.txt";
        int r = RunInChildWithin(30, errPath, [&] {
            return PlatOpenMovie(c.path.c_str(), 0, kFormat32) == nullptr ? 0 : 1;
        });
        EXPECT_EQ(r, 0) << c.path << (r == -1 ? ": the open waited" : "");
        EXPECT_EQ(ReadFile(errPath), "tessivon: movie " + c.path + ": " + c.what + "\n");
    }
}

// A damaged clip (found by the fuzz target) whose sound stream never gives a
// sample: the fill of the sound buffer finds an empty queue and plays
// silence; the movie plays to its end.
TEST_F(PlatMovieTest, ASoundStreamWithoutSamplesPlaysSilence) {
    std::string path =
        std::string(TESSIVON_SOURCE_DIR) + "/tests/platform/data/movie-sound-never-comes.bin";
    movie_ = PlatOpenMovie(path.c_str(), 0, kFormat32);
    ASSERT_NE(movie_, nullptr);
    PlatGetMovieSize(movie_, &pic_.width, &pic_.height);
    pic_.pitch = pic_.width * 4;
    pic_.px.assign(size_t(pic_.pitch) * pic_.height, 0);
    PlatSoundDevice* device = nullptr;
    ASSERT_EQ(PlatOpenSoundDevice(PLAT_SOUND_MANUAL, &device), 0);
    ASSERT_EQ(PlatStartMovie(movie_, device, 0), 1);
    std::vector<int16_t> mix(PLAT_SOUND_RATE / 100 * 2);
    int steps = 0;
    while (Update() == 1 && steps < 1000) {
        PlatMixSound(mix.data(), PLAT_SOUND_RATE / 100);
        ++steps;
    }
    EXPECT_LT(steps, 1000) << "never ended";
    PlatCloseMovie(movie_);
    movie_ = nullptr;
    PlatCloseSoundDevice(device);
}

// A movie whose file was cut short plays what it has and ends there, as
// before, and the damage is given once: its data stops before the length
// its container gives. The same movie whole gives nothing. Containers of
// the kit and of the ffmpeg command line (an MP4 with its index first, a
// WebM), with sound and without (the kit's flat pictures take so few bytes
// that its clips have sound, which the cut then falls in): AVI states its length as a frame count
// (the duration FFmpeg gives a cut AVI is only the part indexed), the others
// as a duration.
TEST_F(PlatMovieTest, AMovieCutShortIsToldOnceAndAWholeOneNot) {
    struct Case {
        const char* name;
        std::string container;   // the kit's, or empty for the command line's
        const char* commandArgs; // the ffmpeg command line's output options
        bool withSound;
    } cases[] = {
        {"kit avi", "avi", nullptr, true},
        {"kit matroska", "matroska", nullptr, true},
        {"ffmpeg mp4", "", "-c:v mpeg4 -c:a aac -movflags +faststart -f mp4", true},
        {"ffmpeg avi", "", "-c:v mpeg4 -c:a pcm_s16le -f avi", true},
        {"ffmpeg avi without sound", "", "-c:v mpeg4 -an -f avi", false},
        {"ffmpeg webm", "", "-c:v libvpx -c:a libvorbis -f webm", true},
    };
    constexpr int32_t kClipMs = 4000;
    PlatSoundDevice* device = nullptr;
    ASSERT_EQ(PlatOpenSoundDevice(PLAT_SOUND_MANUAL, &device), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string whole = tmp_ / "whole.movie";
        if (c.container.empty()) {
            if (!HasFfmpegCommand()) {
                std::cout << "skipped " << c.name << ": no ffmpeg command\n";
                continue;
            }
            std::string cmd = std::string("ffmpeg -hide_banner -loglevel error -nostdin -y ") +
                              "-f lavfi -i testsrc=s=160x120:r=25:d=4 " +
                              "-f lavfi -i sine=f=440:d=4 -shortest " + c.commandArgs + " '" +
                              whole + "'";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        } else {
            kit::MovieClip clip;
            clip.runs = {{255, 0, 0, 50}, {0, 0, 255, 50}}; // two seconds each
            clip.container = c.container;
            clip.toneHz = 440;
            std::string error;
            ASSERT_EQ(kit::WriteMovieClip(whole, clip, &error), 1) << error;
        }
        std::string cut = tmp_ / "cut.movie";
        CutFile(whole, cut, 0.4);
        DamagePlayed played = PlayForDamage(whole, c.withSound ? device : nullptr);
        EXPECT_GE(played.endedAt, kClipMs - 100);
        EXPECT_EQ(played.told.size(), 0u);
        played = PlayForDamage(cut, c.withSound ? device : nullptr);
        // What there is plays: about the first 40 % of the movie.
        EXPECT_GT(played.endedAt, 500);
        EXPECT_LT(played.endedAt, kClipMs * 3 / 4);
        ASSERT_EQ(played.told.size(), 1u);
        EXPECT_EQ(played.told[0].path, cut);
        EXPECT_EQ(played.told[0].error, 0);
        EXPECT_STREQ(played.told[0].reason,
                     "the file ends before its movie does (it was cut short)");
    }
    PlatCloseSoundDevice(device);
}

// A movie path the system refuses to open gives the system's reason, for
// every reason: only a file that opens and is no movie is called damaged.
TEST_F(PlatMovieTest, AMovieTheSystemCannotOpenGivesTheSystemsReason) {
    std::string loop = tmp_ / "loop.avi";
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    std::string tooLong = tmp_ / (std::string(300, 'm') + ".avi");
    std::string underFile = tmp_ / "plain/clip.avi";
    WriteFile(tmp_ / "plain", "a file, not a folder\n");
    struct Case {
        std::string path;
        int error;
        const char* reason;
    } cases[] = {
        {loop, ELOOP, "Too many levels of symbolic links"},
        {tooLong, ENAMETOOLONG, "File name too long"},
        {underFile, ENOTDIR, "no such file"},
        {tmp_ / "missing.avi", ENOENT, "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        PlatMovieFault fault;
        EXPECT_EQ(PlatOpenMovie(c.path.c_str(), 0, kFormat32, &fault), nullptr);
        EXPECT_EQ(fault.error, c.error);
        EXPECT_STREQ(fault.reason, c.reason);
        // Without a fault record, the line says the same.
        testing::internal::CaptureStderr();
        EXPECT_EQ(PlatOpenMovie(c.path.c_str(), 0, kFormat32), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "tessivon: movie " + c.path + ": " + c.reason + "\n");
    }
    // Too many open files: the limit lowered to the descriptors in use, once
    // FFmpeg is loaded (by a movie that opens).
    std::string clip = Write(ThreeColours());
    PlatCloseMovie(PlatOpenMovie(clip.c_str(), 0, kFormat32));
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    struct rlimit low = saved;
    low.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    PlatMovieFault fault;
    PlatMovie* m = PlatOpenMovie(clip.c_str(), 0, kFormat32, &fault);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(m, nullptr);
    PlatCloseMovie(m);
    EXPECT_EQ(fault.error, EMFILE);
    EXPECT_STREQ(fault.reason, "Too many open files");
}

// Closing in the middle, with the thread busy ahead, and closing nothing.
TEST_F(PlatMovieTest, ClosingAnyTimeIsSafe) {
    kit::MovieClip clip = ThreeColours();
    clip.toneHz = 440;
    clip.toneMs = 600;
    std::string path = Write(clip);
    for (int updates = 0; updates < 3; ++updates) {
        PlatMovie* m = PlatOpenMovie(path.c_str(), 0, kFormat32);
        ASSERT_NE(m, nullptr);
        if (updates > 0) {
            ASSERT_EQ(PlatStartMovie(m, nullptr, 0), 1);
        }
        std::vector<uint8_t> px(160 * 120 * 4);
        for (int i = 1; i < updates; ++i) {
            PlatUpdateMovie(m, px.data(), 160 * 4);
        }
        PlatCloseMovie(m);
    }
    PlatCloseMovie(nullptr);
    PlatPauseMovie(nullptr);
    PlatResumeMovie(nullptr);
}

} // namespace
