// The whole program plays a movie that the ffmpeg command line made rather
// than the kit: an MPEG program stream whose picture starts a few
// milliseconds after its sound, whose mono sound lasts three times as long as
// its picture. Full screen and over the scene, the first frame is the movie's
// picture (not an empty frame, nor the scene darkened), the script goes on
// when the picture ends (not the sound), and the sound plays at its own level
// on both sides; after Alt+Enter the reopened movie shows its picture at once
// too. An MP4 of the command line cut short by truncate is told once, and so
// is one with garbage written into it, while the same MP4 whole, whose times
// start 10 s late, tells nothing.
// Skipped, with the reason, where ffmpeg or ffprobe is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "integration/game_run.h"
#include "integration/movie_check.h"
#include "kit/scene_images.h"

namespace {

using moviecheck::CountMisses;
using moviecheck::ReadBytes;

constexpr uint32_t kFrameMs = 15;
// The script's first frame (t 0) cuts to the scene; the first movie starts in
// the second frame, and a dump at t shows the frame drawn at t - 15.
constexpr uint32_t kFirstStart = kFrameMs;
constexpr uint8_t kColour[3] = {0xC8, 0x3C, 0x28};
constexpr int kPictureFrames = 25; // one second at 25 frames a second
constexpr double kToneAmp = 0.5;   // of full scale

bool HasProgram(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Standard output of a command; empty when it fails.
std::string Output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return out;
    }
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
        out.append(buf, n);
    }
    return pclose(p) == 0 ? out : std::string();
}

int CountMissesFlat(const kit::RgbImage& img) {
    return CountMisses(img, [](uint32_t, uint32_t, uint8_t* w) { memcpy(w, kColour, 3); });
}

// The movie at half transparency over the scene.
int CountMissesOver(const kit::RgbImage& img, const kit::RgbImage& scene) {
    return CountMisses(img, [&](uint32_t x, uint32_t y, uint8_t* w) {
        const uint8_t* s = &scene.rgb[3 * (size_t(y) * scene.width + x)];
        for (int c = 0; c < 3; ++c) {
            w[c] = kit::BlendChannelRef(s[c], kColour[c], 128);
        }
    });
}

class MovieCliTest : public gamerun::GameRunTest {
  protected:
    void SetUp() override {
        if (!HasProgram("ffmpeg") || !HasProgram("ffprobe")) {
            GTEST_SKIP() << "ffmpeg and ffprobe are needed (Debian package ffmpeg, in "
                            "scripts/deps)";
        }
        kit::RegSection section;
        ASSERT_EQ(kit::SetSettingNumbers(section, "SystemDraw", {1}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "Volume", {1000, 1000, 1000, 1000}), 1);
        WriteStore(section);
        WriteChip(kit::SceneChipEntries());
        // One second of a flat colour; three seconds of a 1 kHz tone in mono.
        char colour[16];
        snprintf(colour, sizeof colour, "0x%02X%02X%02X", kColour[0], kColour[1], kColour[2]);
        std::string clip = tmp_ / "game/cli.mpg";
        std::string cmd = std::string("ffmpeg -hide_banner -loglevel error -nostdin -y ") +
                          "-f lavfi -i color=c=" + colour + ":s=800x600:r=25:d=1 " +
                          "-f lavfi -i 'aevalsrc=" + std::to_string(kToneAmp) +
                          "*sin(2*PI*1000*t):s=44100:d=3' " +
                          "-c:v mpeg1video -q:v 2 -c:a mp2 -b:a 192k -f mpeg '" + clip + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // What makes the file the case: the picture starts after the sound,
        // and the sound is mono.
        std::string probe = Output("ffprobe -v error -show_entries "
                                   "stream=codec_type,start_time,channels -of default=nw=1 '" +
                                   clip + "'");
        double videoStart = -1, audioStart = -1;
        int channels = 0;
        std::istringstream lines(probe);
        std::string line, type;
        while (std::getline(lines, line)) {
            if (line.rfind("codec_type=", 0) == 0) {
                type = line.substr(11);
            } else if (line.rfind("start_time=", 0) == 0) {
                (type == "video" ? videoStart : audioStart) = std::stod(line.substr(11));
            } else if (line.rfind("channels=", 0) == 0) {
                channels = std::stoi(line.substr(9));
            }
        }
        ASSERT_GT(videoStart, audioStart + 0.001) << probe;
        ASSERT_LT(videoStart, audioStart + 0.1) << probe;
        ASSERT_EQ(channels, 1) << probe;
        // The picture ends this long after the sound begins (the movie's clock
        // starts with the sound).
        pictureEndMs_ =
            uint32_t(std::lround((videoStart - audioStart) * 1000)) + kPictureFrames * 1000 / 25;
    }
    // The frame whose clock first reaches the end of the picture, counted
    // from the movie's start: the movie ends there, and the script goes on in
    // the next frame.
    uint32_t PlayedMs() const { return (pictureEndMs_ + kFrameMs - 1) / kFrameMs * kFrameMs; }
    uint32_t pictureEndMs_ = 0;
};

TEST_F(MovieCliTest, PictureFirstEndsWithThePictureAndMonoAtItsLevel) {
    WriteGame({{"START", "start:\n"
                         "    OP_BG 0, 0, 0, 0, \"BG01\"\n    OP_TRANS 0, 0\n"
                         "    OP_MOVIE 1, \"cli.mpg\"\n"
                         "    OP_MOVIE 2, \"cli.mpg\"\n"
                         "    OP_BG 0, 0, 0, 0, \"BG02\"\n    OP_TRANS 0, 0\n"
                         "idle:\n    OP_WAIT 10000\n    OP_JUMP idle\n"}});
    const uint32_t secondStart = kFirstStart + PlayedMs() + kFrameMs;
    const uint32_t secondEnd = secondStart + PlayedMs();
    struct Shot {
        std::string name;
        uint32_t t;
    } shots[] = {
        {"full_first", kFirstStart + kFrameMs},
        {"full_last", kFirstStart + pictureEndMs_ - 30 + kFrameMs},
        {"over_first", secondStart + kFrameMs},
        {"over_last", secondStart + pictureEndMs_ - 30 + kFrameMs},
        {"after", secondEnd + 4 * kFrameMs},
    };
    std::string input = "0 move 400 300\n";
    for (const Shot& s : shots) {
        input += std::to_string(s.t) + " dump " + s.name + ".png\n";
    }
    input += std::to_string(secondEnd + 1500) + " end\n";
    setenv("TESSIVON_AUDIO", (tmp_ / "a.wav").c_str(), 1);
    int status = Run(input);
    unsetenv("TESSIVON_AUDIO");
    ASSERT_EQ(status, 0) << err_;

    kit::RgbImage bg1 = kit::CropQip24(kit::SceneBgImage(1), 0, 0, 800, 600);
    kit::RgbImage bg2 = kit::CropQip24(kit::SceneBgImage(2), 0, 0, 800, 600);
    // The first frame of each is the picture: not black, not the scene at
    // half brightness.
    EXPECT_EQ(CountMissesFlat(Dump("full_first.png")), 0);
    EXPECT_EQ(CountMissesFlat(Dump("full_last.png")), 0);
    EXPECT_EQ(CountMissesOver(Dump("over_first.png"), bg1), 0);
    EXPECT_EQ(CountMissesOver(Dump("over_last.png"), bg1), 0);
    // Both ended with their picture, two seconds before their sound would
    // have: the script has gone on.
    EXPECT_EQ(kit::DiffRgb(Dump("after.png"), bg2), "");

    // The sound: the tone at its own level on both sides while each movie
    // plays, nothing once they have ended.
    std::string wav = ReadBytes(tmp_ / "a.wav");
    ASSERT_GT(wav.size(), 44u + 4 * size_t(secondEnd + 1000) * 441 / 10);
    auto rms = [&](int channel, uint32_t fromMs, uint32_t toMs) {
        double sum = 0;
        size_t from = size_t(fromMs) * 441 / 10, to = size_t(toMs) * 441 / 10;
        for (size_t i = from; i < to; ++i) {
            int16_t v;
            memcpy(&v, wav.data() + 44 + 4 * i + 2 * channel, 2);
            sum += double(v) * v;
        }
        return std::sqrt(sum / double(to - from));
    };
    const double level = kToneAmp * 32767 / std::sqrt(2.0);
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        // Within 3 % (a quarter of a decibel): the MP2 coding's error.
        EXPECT_NEAR(rms(channel, kFirstStart + 100, kFirstStart + 900), level, level * 0.03);
        EXPECT_NEAR(rms(channel, secondStart + 100, secondStart + 900), level, level * 0.03);
        EXPECT_LT(rms(channel, secondEnd + 2 * kFrameMs, secondEnd + 1000), 1.0);
    }
}

// Alt+Enter in the middle: the movie opens again at its time on the new
// display, and every frame from then on shows its picture.
TEST_F(MovieCliTest, AfterAltEnterTheReopenedMovieShowsItsPictureAtOnce) {
    WriteGame({{"START", "start:\n"
                         "    OP_BG 0, 0, 0, 0, \"BG01\"\n    OP_TRANS 0, 0\n"
                         "    OP_MOVIE 1, \"cli.mpg\"\n"
                         "    OP_BG 0, 0, 0, 0, \"BG02\"\n    OP_TRANS 0, 0\n"
                         "idle:\n    OP_WAIT 10000\n    OP_JUMP idle\n"}});
    const uint32_t toggle = kFirstStart + 400;
    std::string input = std::to_string(toggle) + " keydown alt\n" + std::to_string(toggle + 5) +
                        " keydown return\n" + std::to_string(toggle + 35) + " keyup return\n" +
                        std::to_string(toggle + 40) + " keyup alt\n";
    std::vector<uint32_t> shots;
    for (uint32_t t = toggle; t < toggle + 150; t += kFrameMs) {
        shots.push_back(t);
    }
    for (uint32_t t : shots) {
        input += std::to_string(t) + " dump f" + std::to_string(t) + ".png\n";
    }
    input += std::to_string(kFirstStart + PlayedMs() + 300) + " dump after.png\n" +
             std::to_string(kFirstStart + PlayedMs() + 400) + " end\n";
    ASSERT_EQ(Run(input), 0) << err_;
    std::string store = ReadBytes(tmp_ / "store.reg");
    EXPECT_NE(store.find("\"DisplayMode\"=hex:01"), std::string::npos) << store;
    for (uint32_t t : shots) {
        EXPECT_EQ(CountMissesFlat(Dump("f" + std::to_string(t) + ".png")), 0) << "at " << t;
    }
    EXPECT_EQ(kit::DiffRgb(Dump("after.png"), kit::CropQip24(kit::SceneBgImage(2), 0, 0, 800, 600)),
              "");
}

// An MP4 made by the command line (its index first, so that a part of it
// still opens), cut to half by truncate while nothing else knows: the whole
// file tells nothing, the cut one plays its first half, ends, and is told in
// one line.
TEST_F(MovieCliTest, AnMp4CutByTruncateIsToldOnceAndEndsWhereItsDataEnds) {
    char colour[16];
    snprintf(colour, sizeof colour, "0x%02X%02X%02X", kColour[0], kColour[1], kColour[2]);
    const std::string whole = tmp_ / "game/whole.mp4", cut = tmp_ / "game/cut.mp4";
    std::string cmd = std::string("ffmpeg -hide_banner -loglevel error -nostdin -y ") +
                      "-f lavfi -i color=c=" + colour + ":s=800x600:r=25:d=4 " +
                      "-f lavfi -i 'sine=f=1000:d=4' -c:v mpeg4 -q:v 2 -c:a aac " +
                      "-movflags +faststart '" + whole + "' && cp '" + whole + "' '" + cut +
                      "' && truncate -s $(($(stat -c %s '" + cut + "') / 2)) '" + cut + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    WriteGame({{"START", "start:\n"
                         "    OP_BG 0, 0, 0, 0, \"BG01\"\n    OP_TRANS 0, 0\n"
                         "    OP_MOVIE 1, \"whole.mp4\"\n"
                         "    OP_MOVIE 1, \"cut.mp4\"\n"
                         "    OP_BG 0, 0, 0, 0, \"BG02\"\n    OP_TRANS 0, 0\n"
                         "idle:\n    OP_WAIT 10000\n    OP_JUMP idle\n"}});
    const uint32_t cutStart = kFirstStart + 4000 + kFrameMs;
    std::string input = std::to_string(cutStart + 1000) + " dump cut_first.png\n" +
                        std::to_string(cutStart + 3500) + " dump after.png\n" +
                        std::to_string(cutStart + 3600) + " end\n";
    ASSERT_EQ(Run(input), 0) << err_;
    EXPECT_EQ(gamerun::LinesStartingWith(err_, "tessivon: "),
              std::vector<std::string>{"tessivon: cannot play the movie: " + cut +
                                       " is damaged: the file ends before its movie does (it "
                                       "was cut short)"})
        << err_;
    EXPECT_EQ(CountMissesFlat(Dump("cut_first.png")), 0);
    EXPECT_EQ(kit::DiffRgb(Dump("after.png"), kit::CropQip24(kit::SceneBgImage(2), 0, 0, 800, 600)),
              "");
}

// An MP4 made by the command line with its times 10 s late plays whole
// without a line; the same file with 2 KiB of garbage written into its
// middle (by dd, as a bad stretch of a disk leaves it) plays to its end and
// is told in one line, and the script goes on after both.
TEST_F(MovieCliTest, GarbageInAMovieIsToldOnceAndAWholeOneWhoseTimesStartLateNot) {
    const std::string whole = tmp_ / "game/late.mp4", garbled = tmp_ / "game/garbled.mp4";
    std::string cmd =
        std::string("ffmpeg -hide_banner -loglevel error -nostdin -y ") +
        "-f lavfi -i testsrc=s=320x240:r=25:d=4 -f lavfi -i 'sine=f=1000:d=4' " +
        "-threads 1 -c:v libx264 -c:a aac -output_ts_offset 10 '" + whole + "' && cp '" + whole +
        "' '" + garbled + "' && head -c 2048 /dev/zero | tr '\\0' '\\377' | dd of='" + garbled +
        "' bs=1 seek=$(($(stat -c %s '" + garbled + "') / 2)) conv=notrunc status=none";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    WriteGame({{"START", "start:\n"
                         "    OP_BG 0, 0, 0, 0, \"BG01\"\n    OP_TRANS 0, 0\n"
                         "    OP_MOVIE 1, \"late.mp4\"\n"
                         "    OP_MOVIE 1, \"garbled.mp4\"\n"
                         "    OP_BG 0, 0, 0, 0, \"BG02\"\n    OP_TRANS 0, 0\n"
                         "idle:\n    OP_WAIT 10000\n    OP_JUMP idle\n"}});
    const uint32_t after = kFirstStart + 2 * (4000 + kFrameMs) + 500;
    std::string input =
        std::to_string(after) + " dump after.png\n" + std::to_string(after + 100) + " end\n";
    ASSERT_EQ(Run(input), 0) << err_;
    EXPECT_EQ(gamerun::LinesStartingWith(err_, "tessivon: "),
              std::vector<std::string>{"tessivon: cannot play the movie: " + garbled +
                                       " is damaged: a frame does not decode"})
        << err_;
    EXPECT_EQ(kit::DiffRgb(Dump("after.png"), kit::CropQip24(kit::SceneBgImage(2), 0, 0, 800, 600)),
              "");
}

} // namespace
