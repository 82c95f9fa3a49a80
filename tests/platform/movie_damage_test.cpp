// The damage a movie meets partway, on files the ffmpeg command line made in
// every container it makes here: a whole file tells nothing (also when its
// times start late, with B-frames, odd time bases or a variable frame rate,
// and when it is opened again partway, as after Alt+Enter), garbage written
// into one is told once as damage, and a file cut short once as a cut.
// Skipped, with the reason, where the ffmpeg command is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "movie_damage.h"
#include "platform/plat.h"
#include "platform/plat_movie.h"
#include "platform/plat_sound.h"

namespace {

using movietest::CutFile;
using movietest::DamagePlayed;
using movietest::HasFfmpegCommand;
using movietest::MakeFfmpegMovie;
using movietest::PlayForDamage;
using movietest::WriteGarbage;

constexpr const char* kCut = "the file ends before its movie does (it was cut short)";
constexpr const char* kBadFrame = "a frame does not decode";
constexpr const char* kSkipped = "a damaged stretch was skipped";
constexpr const char* kBrokenOff = "its movie breaks off at a damaged stretch before the file ends";

// What a play told, in words ("a failed read" for a read that failed).
std::vector<std::string> Reasons(const DamagePlayed& played) {
    std::vector<std::string> out;
    for (const PlatMovieFault& f : played.told) {
        out.push_back(f.reason != nullptr ? f.reason : "a failed read");
    }
    return out;
}

class PlatMovieDamageTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("TESSIVON_PLATFORM", "headless", 1);
        unsetenv("TESSIVON_AUDIO");
        PlatInit();
        ASSERT_EQ(PlatOpenSoundDevice(PLAT_SOUND_MANUAL, &device_), 0);
        if (!HasFfmpegCommand()) {
            GTEST_SKIP() << "the ffmpeg command is needed (Debian package ffmpeg, in scripts/deps)";
        }
    }
    void TearDown() override {
        PlatCloseSoundDevice(device_);
        PlatShutdown();
    }
    // Makes the movie with ffmpeg's output options args and, when remux is
    // given, copies its streams with their times into another file with the
    // output options remux (as "ffmpeg -copyts -i x.ts -c copy y.mp4" does).
    std::string Make(const std::string& args, const char* rate, const char* remux) {
        std::string made = tmp_ / "made.movie";
        EXPECT_TRUE(MakeFfmpegMovie(made, args, rate));
        if (remux == nullptr) {
            return made;
        }
        std::string copied = tmp_ / "copied.movie";
        std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -copyts -i '" + made +
                          "' -c copy " + remux + " '" + copied + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return copied;
    }
    // Plays path from startMs and expects no damage; from the start, to
    // its end at lengthMs.
    void ExpectNothingTold(const std::string& path, int64_t startMs, int64_t lengthMs) {
        SCOPED_TRACE(startMs);
        DamagePlayed played = PlayForDamage(path, device_, startMs);
        EXPECT_EQ(Reasons(played), std::vector<std::string>{});
        if (startMs == 0) {
            EXPECT_GE(played.endedAt, lengthMs - 150);
        }
    }
    testutil::TempDir tmp_;
    PlatSoundDevice* device_ = nullptr;
};

// The containers the ffmpeg command line makes here, with start offsets of
// 1 and 10 s (and FLV's H.264 at 1 and 2 pictures a second, whose times
// start 1 to 2 s late by themselves): whole, a whole file tells nothing,
// also opened again 1.3 s in; with garbage written into it, one damage;
// cut to its first 40 %, one cut where its container states its length in
// its header (MPEG program and transport streams and Ogg state none, so a
// cut of theirs cannot be told from an end). "-movflags +faststart" puts an
// MP4's index first, so that a cut one still opens.
TEST_F(PlatMovieDamageTest, WholeMoviesTellNothingGarbageIsDamageAndACutIsACut) {
    const struct Case {
        const char* name;
        const char* args;   // ffmpeg's output options
        const char* rate;   // pictures a second
        const char* remux;  // the options of a copy made with -copyts, or NULL
        double garbageAt;   // where the garbage goes, as a part of the file
        size_t garbage;     // bytes of it
        const char* damage; // what garbage is told as; NULL: none is written
        bool cutTold;       // a cut is told
    } cases[] = {
        {"mp4 +10 s", "-c:v libx264 -c:a aac -movflags +faststart -output_ts_offset 10 -f mp4",
         "25", nullptr, 0.5, 2048, kBadFrame, true},
        {"mov +1 s", "-c:v libx264 -c:a aac -movflags +faststart -output_ts_offset 1 -f mov", "25",
         nullptr, 0.5, 2048, kBadFrame, true},
        {"3gp +10 s",
         "-c:v h263 -s 176x144 -c:a aac -ar 8000 -ac 1 -movflags +faststart -output_ts_offset 10 "
         "-f 3gp",
         "25", nullptr, 0.5, 2048, kBadFrame, true},
        {"mkv +10 s", "-c:v libx264 -c:a libvorbis -output_ts_offset 10 -f matroska", "25", nullptr,
         0.5, 2048, kBrokenOff, true},
        {"webm +1 s", "-c:v libvpx -c:a libvorbis -output_ts_offset 1 -f webm", "25", nullptr, 0.5,
         2048, kBrokenOff, true},
        {"flv h264 1 fps", "-c:v libx264 -c:a aac -f flv", "1", nullptr, 0.5, 64, kBadFrame, false},
        {"flv h264 2 fps +1 s", "-c:v libx264 -c:a aac -output_ts_offset 1 -f flv", "2", nullptr, 0,
         0, nullptr, true},
        {"flv h264 +1 s", "-c:v libx264 -c:a aac -output_ts_offset 1 -f flv", "25", nullptr, 0.5,
         2048, kSkipped, true},
        {"ts +10 s copied with -copyts into mp4",
         "-c:v libx264 -c:a aac -output_ts_offset 10 -f mpegts", "25",
         "-movflags +faststart -f mp4", 0.5, 2048, kBadFrame, true},
        {"ts +10 s copied with -copyts into mkv",
         "-c:v libx264 -c:a aac -output_ts_offset 10 -f mpegts", "25", "-f matroska", 0.5, 2048,
         kBrokenOff, true},
        {"ts +10 s copied with -copyts", "-c:v libx264 -c:a aac -output_ts_offset 10 -f mpegts",
         "25", "-f mpegts", 0.5, 2048, kBadFrame, false},
        {"mpeg +10 s", "-c:v mpeg1video -c:a mp2 -output_ts_offset 10 -f mpeg", "25", nullptr, 0.5,
         2048, kBadFrame, false},
        {"avi +1 s", "-c:v mpeg4 -c:a libmp3lame -output_ts_offset 1 -f avi", "25", nullptr, 0.5,
         2048, kBadFrame, true},
        {"ogg +10 s", "-c:v libtheora -c:a libvorbis -output_ts_offset 10 -f ogg", "25", nullptr,
         0.5, 2048, kSkipped, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = Make(c.args, c.rate, c.remux);
        ExpectNothingTold(whole, 0, 4000);
        ExpectNothingTold(whole, 1300, 4000);

        if (c.damage != nullptr) {
            const std::string garbled = tmp_ / "garbled.movie";
            WriteGarbage(whole, garbled, c.garbageAt, c.garbage);
            DamagePlayed played = PlayForDamage(garbled, device_);
            EXPECT_GE(played.endedAt, 0) << "never ended";
            EXPECT_EQ(Reasons(played), std::vector<std::string>{c.damage});
        }

        const std::string cut = tmp_ / "cut.movie";
        CutFile(whole, cut, 0.4);
        DamagePlayed played = PlayForDamage(cut, device_);
        if (c.cutTold) {
            // What there is plays: about the first 40 % of the movie.
            EXPECT_GT(played.endedAt, 500);
            EXPECT_LT(played.endedAt, 3000);
            EXPECT_EQ(Reasons(played), std::vector<std::string>{kCut});
        } else {
            EXPECT_EQ(Reasons(played), std::vector<std::string>{});
        }
    }
}

// Whole files whose pictures come in another order than their times (B-frames,
// open groups of pictures, interlaced), whose time bases are odd (29.97
// pictures a second in a track counted in 600ths of a second, a picture's
// length in 25ths) or whose frame rate changes partway, in the containers
// that carry them: nothing is told, played from the start or opened again
// partway.
TEST_F(PlatMovieDamageTest, WholeMoviesWithBFramesOrOddTimesTellNothing) {
    const struct Case {
        const char* args;
        const char* rate;
        const char* remux;
    } cases[] = {
        {"-c:v libx264 -bf 3 -x264-params b-pyramid=normal:keyint=12 -c:a aac "
         "-video_track_timescale 600 -f mov",
         "30000/1001", nullptr},
        {"-c:v libx264 -bf 0 -c:a aac -video_track_timescale 25 -f mp4", "25", nullptr},
        {"-c:v libx264 -x264-params open-gop=1:keyint=20 -c:a mp2 -f mpegts", "25", nullptr},
        {"-c:v libx264 -x264-params open-gop=1:keyint=20 -c:a libopus -f matroska", "25", nullptr},
        {"-c:v libx264 -flags +ildct+ilme -x264-params tff=1 -c:a ac3 -f mpegts", "25", nullptr},
        {"-c:v mpeg2video -bf 2 -g 15 -flags +ildct+ilme -c:a mp2 -output_ts_offset 10 -f vob",
         "25", nullptr},
        {"-c:v mpeg4 -bf 2 -c:a libmp3lame -f avi", "25", nullptr},
        {"-c:v libvpx-vp9 -deadline good -cpu-used 8 -auto-alt-ref 1 -lag-in-frames 16 "
         "-c:a libopus -f webm",
         "25", nullptr},
        {"-vf 'setpts=if(lt(N\\,40)\\,N/25/TB\\,(40+(N-40)*3)/25/TB)' -fps_mode vfr -c:v libx264 "
         "-c:a aac -f matroska",
         "25", nullptr},
        {"-c:v libx264 -c:a aac -movflags frag_keyframe+empty_moov -output_ts_offset 10 -f mp4",
         "25", nullptr},
        {"-c:v libx264 -bf 3 -c:a aac -output_ts_offset 3 -f flv", "5", nullptr},
        {"-c:v libx264 -bf 3 -c:a aac -output_ts_offset 36000 -f mpegts", "25",
         "-movflags +faststart -f mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string whole = Make(c.args, c.rate, c.remux);
        for (int64_t startMs : {0, 1300, 2100}) {
            ExpectNothingTold(whole, startMs, 4000);
        }
    }
}

// The wide sweep (a slow test): each container at each start offset (none,
// 1 s, 10 s), whole, opened at three times; with garbage of two sizes at
// three places, at most one line and never a cut; cut at two places, at
// most one line and only the cut.
class PlatMovieDamageSweep : public PlatMovieDamageTest {};

TEST_F(PlatMovieDamageSweep, EveryContainerAtEveryOffsetWholeCutOrWithGarbage) {
    const struct Kind {
        const char* args;
        const char* rate;
    } kinds[] = {
        {"-c:v libx264 -c:a aac -movflags +faststart -f mp4", "25"},
        {"-c:v mpeg4 -c:a aac -movflags +faststart -f mp4", "25"},
        {"-c:v libx264 -c:a aac -movflags +faststart -f mov", "25"},
        {"-c:v h263 -s 176x144 -c:a aac -ar 8000 -ac 1 -movflags +faststart -f 3gp", "25"},
        {"-c:v libx264 -c:a libvorbis -f matroska", "25"},
        {"-c:v libvpx -c:a libvorbis -f webm", "25"},
        {"-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus -f webm", "25"},
        {"-c:v libx264 -c:a aac -f flv", "1"},
        {"-c:v libx264 -c:a aac -f flv", "2"},
        {"-c:v libx264 -c:a aac -f flv", "25"},
        {"-c:v flv -c:a libmp3lame -f flv", "25"},
        {"-c:v libx264 -c:a aac -f mpegts", "25"},
        {"-c:v mpeg1video -c:a mp2 -f mpeg", "25"},
        {"-c:v mpeg2video -c:a mp2 -f vob", "25"},
        {"-c:v mpeg4 -c:a libmp3lame -f avi", "25"},
        {"-c:v libtheora -c:a libvorbis -f ogg", "25"},
    };
    for (const Kind& k : kinds) {
        for (const char* offset : {"0", "1", "10"}) {
            SCOPED_TRACE(std::string(k.args) + " at " + k.rate + " fps, offset " + offset);
            const std::string whole =
                Make(std::string(k.args) + " -output_ts_offset " + offset, k.rate, nullptr);
            for (int64_t startMs : {0, 700, 2100}) {
                ExpectNothingTold(whole, startMs, 4000);
            }
            const std::string changed = tmp_ / "changed.movie";
            for (double at : {0.3, 0.5, 0.7}) {
                for (size_t bytes : {64, 2048}) {
                    SCOPED_TRACE(std::to_string(bytes) + " bytes of garbage at " +
                                 std::to_string(at));
                    WriteGarbage(whole, changed, at, bytes);
                    std::vector<std::string> told = Reasons(PlayForDamage(changed, device_));
                    EXPECT_LE(told.size(), 1u);
                    EXPECT_TRUE(told.empty() || told[0] != kCut);
                }
            }
            for (double part : {0.4, 0.7}) {
                SCOPED_TRACE(std::to_string(part) + " of it");
                CutFile(whole, changed, part);
                std::vector<std::string> told = Reasons(PlayForDamage(changed, device_));
                EXPECT_LE(told.size(), 1u);
                EXPECT_TRUE(told.empty() || told[0] == kCut);
            }
        }
    }
}

} // namespace
