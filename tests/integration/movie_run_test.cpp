// The whole program plays kit-made movies, headless: an 800 x 600 clip full
// screen that the script waits for, with its tone in the audio file; a small
// clip over the scene at half transparency; a small clip scaled to the full
// screen that a click stops. The dumps show the colour the movie clock puts
// at their time, two runs give the same pictures and sound, a file that is no
// movie is reported while the script goes on, and so is a file cut short,
// which plays what it has.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "integration/game_run.h"
#include "integration/movie_check.h"
#include "kit/movie.h"
#include "kit/scene_images.h"

namespace {

using moviecheck::CountMisses;
using moviecheck::ReadBytes;

constexpr uint32_t kFrameMs = 15;
// The script's first frame (t 0) cuts to the scene; the first movie starts in
// the second frame, so the movie clock reads t - 15 in the frame at t.
constexpr uint32_t kFirstStart = kFrameMs;
constexpr int32_t kClipMs = 1200;

kit::MovieClip Clip(int32_t width, int32_t height) {
    kit::MovieClip clip;
    clip.width = width;
    clip.height = height;
    clip.runs = {{200, 40, 40, 10}, {40, 200, 40, 10}, {40, 40, 200, 10}}; // 400 ms each
    return clip;
}

kit::MovieClip FullClip() {
    kit::MovieClip clip = Clip(800, 600);
    clip.toneHz = 1000;
    clip.toneAmp = 0.5;
    clip.toneStartMs = 100;
    clip.toneMs = 200;
    return clip;
}

int CountMissesFlat(const kit::RgbImage& img, const kit::MovieColourRun& run) {
    return CountMisses(img, [&](uint32_t, uint32_t, uint8_t* w) {
        w[0] = run.r;
        w[1] = run.g;
        w[2] = run.b;
    });
}

class MovieRunTest : public gamerun::GameRunTest {
  protected:
    void SetUp() override {
        kit::RegSection section;
        ASSERT_EQ(kit::SetSettingNumbers(section, "SystemDraw", {1}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "Volume", {1000, 1000, 1000, 1000}), 1);
        WriteStore(section);
        WriteChip(kit::SceneChipEntries());
        std::string error;
        ASSERT_EQ(kit::WriteMovieClip(tmp_ / "game/full.avi", FullClip(), &error), 1) << error;
        ASSERT_EQ(kit::WriteMovieClip(tmp_ / "game/small.avi", Clip(160, 120), &error), 1) << error;
        ASSERT_EQ(kit::WriteFileText(tmp_ / "game/bad.avi", "no movie\n"), 1);
    }
    // Runs with the sound written to name.
    int RunWithAudio(const std::string& input, const std::string& wav) {
        setenv("TESSIVON_AUDIO", (tmp_ / wav).c_str(), 1);
        int status = Run(input);
        unsetenv("TESSIVON_AUDIO");
        return status;
    }
};

TEST_F(MovieRunTest, FullScreenOverTheSceneAndStoppedByAClick) {
    WriteGame({{"START", "start:\n"
                         "    OP_BG 0, 0, 0, 0, \"BG01\"\n    OP_TRANS 0, 0\n"
                         "    OP_MOVIE 1, \"full.avi\"\n"
                         "    OP_MOVIE 2, \"small.avi\"\n"
                         "    OP_MOVIE 1, \"small.avi\"\n"
                         "    OP_WAIT 300\n"
                         "    OP_BG 0, 0, 0, 0, \"BG02\"\n    OP_TRANS 0, 0\n"
                         "    OP_MOVIE 1, \"bad.avi\"\n"
                         "idle:\n    OP_WAIT 10000\n    OP_JUMP idle\n"}});
    // Each movie ends in the frame its clock reaches 1200 ms; the script goes
    // on in the next frame.
    const uint32_t secondStart = kFirstStart + kClipMs + kFrameMs;
    const uint32_t thirdStart = secondStart + kClipMs + kFrameMs;
    const uint32_t click = thirdStart + 500;
    // A dump at t shows the frame at t - 15, whose clock is t - 15 - start.
    auto at = [](uint32_t start, uint32_t clock) { return start + clock + kFrameMs; };
    struct Shot {
        std::string name;
        uint32_t t;
    } shots[] = {
        {"full_red", at(kFirstStart, 200)},
        {"full_green", at(kFirstStart, 600)},
        {"full_blue", at(kFirstStart, 1005)},
        {"over_red", at(secondStart, 200)},
        {"over_green", at(secondStart, 600)},
        {"scaled_red", at(thirdStart, 200)},
        {"skipped", click + 150},
        {"after", click + 600},
    };
    std::string input = "0 move 400 300\n";
    for (const Shot& s : shots) {
        input += std::to_string(s.t) + " dump " + s.name + ".png\n";
    }
    input += std::to_string(click) + " buttondown left\n" + std::to_string(click + 30) +
             " buttonup left\n" + std::to_string(click + 2000) + " end\n";
    ASSERT_EQ(RunWithAudio(input, "a.wav"), 0) << err_;

    kit::MovieClip clip = FullClip();
    kit::RgbImage bg1 = kit::CropQip24(kit::SceneBgImage(1), 0, 0, 800, 600);
    kit::RgbImage bg2 = kit::CropQip24(kit::SceneBgImage(2), 0, 0, 800, 600);
    EXPECT_EQ(CountMissesFlat(Dump("full_red.png"), clip.runs[0]), 0);
    EXPECT_EQ(CountMissesFlat(Dump("full_green.png"), clip.runs[1]), 0);
    EXPECT_EQ(CountMissesFlat(Dump("full_blue.png"), clip.runs[2]), 0);
    // Over the scene: each channel (256 scene + 128 movie - 128 scene) / 256.
    for (int run = 0; run < 2; ++run) {
        kit::RgbImage got = Dump(run == 0 ? "over_red.png" : "over_green.png");
        const kit::MovieColourRun& c = clip.runs[size_t(run)];
        EXPECT_EQ(CountMisses(got,
                              [&](uint32_t x, uint32_t y, uint8_t* w) {
                                  const uint8_t* s = &bg1.rgb[3 * (size_t(y) * 800 + x)];
                                  w[0] = kit::BlendChannelRef(s[0], c.r, 128);
                                  w[1] = kit::BlendChannelRef(s[1], c.g, 128);
                                  w[2] = kit::BlendChannelRef(s[2], c.b, 128);
                              }),
                  0)
            << run;
    }
    EXPECT_EQ(CountMissesFlat(Dump("scaled_red.png"), clip.runs[0]), 0);
    // The click's frame stays as the scene while the script waits; without the
    // click the movie would show blue at "after".
    EXPECT_EQ(CountMissesFlat(Dump("skipped.png"), clip.runs[1]), 0);
    EXPECT_EQ(kit::DiffRgb(Dump("after.png"), bg2), "");
    // The file that is no movie: the error box names it, and the script goes on.
    EXPECT_NE(err_.find("tessivon: cannot play the movie: " + tmp_.path() +
                        "/game/bad.avi is damaged: not a movie file\n"),
              std::string::npos)
        << err_;
    size_t box = err_.find("messagebox: ");
    ASSERT_NE(box, std::string::npos) << err_;
    EXPECT_NE(err_.find("bad.avi", box), std::string::npos) << err_;
    EXPECT_EQ(err_.find("messagebox: ", box + 1), std::string::npos) << "one box only\n" << err_;

    // The tone: 1000 Hz at half of full scale from 100 to 300 ms of the
    // movie's clock, at the full music volume.
    std::string wav = ReadBytes(tmp_ / "a.wav");
    ASSERT_GT(wav.size(), 44u + 4 * 44100u);
    auto left = [&](size_t frame) {
        int16_t v;
        memcpy(&v, wav.data() + 44 + 4 * frame, 2);
        return v;
    };
    auto rms = [&](uint32_t fromMs, uint32_t toMs) {
        double sum = 0;
        size_t from = size_t(fromMs) * 441 / 10, to = size_t(toMs) * 441 / 10;
        for (size_t i = from; i < to; ++i) {
            sum += double(left(i)) * left(i);
        }
        return std::sqrt(sum / double(to - from));
    };
    size_t onset = 0;
    while (onset < 44100 && std::abs(left(onset)) < 1000) {
        ++onset;
    }
    EXPECT_GE(onset * 1000 / 44100, kFirstStart + 100 - 1) << onset;
    EXPECT_LE(onset * 1000 / 44100, kFirstStart + 100 + 2) << onset;
    EXPECT_LT(rms(0, kFirstStart + 95), 1.0);
    EXPECT_NEAR(rms(kFirstStart + 110, kFirstStart + 290), 0.5 * 32767 / std::sqrt(2.0), 150);
    EXPECT_LT(rms(kFirstStart + 305, kFirstStart + 1100), 1.0);

    // The same run again gives the same pictures and the same sound.
    std::map<std::string, std::string> first;
    for (const Shot& s : shots) {
        first[s.name] = ReadBytes(tmp_ / (s.name + ".png"));
    }
    ASSERT_EQ(RunWithAudio(input, "b.wav"), 0) << err_;
    for (const Shot& s : shots) {
        EXPECT_TRUE(ReadBytes(tmp_ / (s.name + ".png")) == first[s.name]) << s.name;
    }
    EXPECT_TRUE(ReadBytes(tmp_ / "b.wav") == wav);
}

// A movie whose sound runs far ahead of its first picture in the file (more
// than the decoder queues before it stops reading on): until the picture
// comes the scene stays as it was, neither darkened by an empty frame over it
// nor replaced by one; then the picture shows.
TEST_F(MovieRunTest, BeforeItsFirstPictureAMovieLeavesTheScene) {
    kit::MovieClip clip = Clip(160, 120);
    clip.container = "nut";
    clip.toneHz = 440;
    clip.toneMs = 33000;
    clip.soundMs = 33000;
    clip.videoStartMs = 32000;
    clip.soundRate = 8000;
    clip.soundChannels = 1;
    std::string error;
    ASSERT_EQ(kit::WriteMovieClip(tmp_ / "game/late.nut", clip, &error), 1) << error;
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        WriteGame({{"START", "start:\n"
                             "    OP_BG 0, 0, 0, 0, \"BG01\"\n    OP_TRANS 0, 0\n"
                             "    OP_MOVIE " +
                                 std::to_string(mode) +
                                 ", \"late.nut\"\n"
                                 "    OP_BG 0, 0, 0, 0, \"BG02\"\n    OP_TRANS 0, 0\n"
                                 "idle:\n    OP_WAIT 10000\n    OP_JUMP idle\n"}});
        std::string input = "0 move 400 300\n";
        for (uint32_t t : {30, 45, 300}) {
            input += std::to_string(t) + " dump early" + std::to_string(t) + ".png\n";
        }
        input += "4000 dump later.png\n4100 end\n";
        ASSERT_EQ(Run(input), 0) << err_;
        kit::RgbImage bg1 = kit::CropQip24(kit::SceneBgImage(1), 0, 0, 800, 600);
        for (uint32_t t : {30, 45, 300}) {
            EXPECT_EQ(kit::DiffRgb(Dump("early" + std::to_string(t) + ".png"), bg1), "") << t;
        }
        kit::RgbImage later = Dump("later.png");
        const kit::MovieColourRun& c = clip.runs[0];
        if (mode == 1) {
            EXPECT_EQ(CountMissesFlat(later, c), 0);
        } else {
            EXPECT_EQ(CountMisses(later,
                                  [&](uint32_t x, uint32_t y, uint8_t* w) {
                                      const uint8_t* s = &bg1.rgb[3 * (size_t(y) * 800 + x)];
                                      w[0] = kit::BlendChannelRef(s[0], c.r, 128);
                                      w[1] = kit::BlendChannelRef(s[1], c.g, 128);
                                      w[2] = kit::BlendChannelRef(s[2], c.b, 128);
                                  }),
                      0);
        }
    }
}

// Alt+Enter in the middle of a movie: the movie is closed with its time and
// opened again on the new display, so the pictures and the tone go on where
// they were instead of starting over.
TEST_F(MovieRunTest, AltEnterReopensTheMovieAtItsTime) {
    WriteGame({{"START", "start:\n"
                         "    OP_BG 0, 0, 0, 0, \"BG01\"\n    OP_TRANS 0, 0\n"
                         "    OP_MOVIE 1, \"full.avi\"\n"
                         "    OP_BG 0, 0, 0, 0, \"BG02\"\n    OP_TRANS 0, 0\n"
                         "idle:\n    OP_WAIT 10000\n    OP_JUMP idle\n"}});
    auto at = [](uint32_t clock) { return kFirstStart + clock + kFrameMs; };
    const uint32_t toggle = kFirstStart + 200;
    std::string input = std::to_string(toggle) + " keydown alt\n" + std::to_string(toggle + 5) +
                        " keydown return\n" + std::to_string(toggle + 35) + " keyup return\n" +
                        std::to_string(toggle + 40) + " keyup alt\n" + std::to_string(at(600)) +
                        " dump green.png\n" + std::to_string(at(1005)) + " dump blue.png\n" +
                        std::to_string(at(1300)) + " dump after.png\n" + std::to_string(at(1600)) +
                        " end\n";
    ASSERT_EQ(RunWithAudio(input, "a.wav"), 0) << err_;
    kit::MovieClip clip = FullClip();
    // The toggle reached the window: the settings now say full screen.
    std::string store = ReadBytes(tmp_ / "store.reg");
    EXPECT_NE(store.find("\"DisplayMode\"=hex:01"), std::string::npos) << store;
    EXPECT_EQ(CountMissesFlat(Dump("green.png"), clip.runs[1]), 0);
    EXPECT_EQ(CountMissesFlat(Dump("blue.png"), clip.runs[2]), 0);
    EXPECT_EQ(kit::DiffRgb(Dump("after.png"), kit::CropQip24(kit::SceneBgImage(2), 0, 0, 800, 600)),
              "");
    // The tone keeps its place and length: 200 ms, once.
    std::string wav = ReadBytes(tmp_ / "a.wav");
    size_t loud = 0, first = 0;
    for (size_t i = 0; 44 + 4 * i + 2 <= wav.size(); ++i) {
        int16_t v;
        memcpy(&v, wav.data() + 44 + 4 * i, 2);
        if (std::abs(v) > 1000) {
            if (loud == 0) {
                first = i;
            }
            ++loud;
        }
    }
    EXPECT_NEAR(double(first) * 1000 / 44100, kFirstStart + 100, 2);
    // About 2 / pi of a sine's samples lie above 1000 / 16384 of its peak.
    EXPECT_NEAR(double(loud) / (0.2 * 44100), 0.96, 0.03);
}

// While the window is inactive the movie stands still: its clock stops with
// its sound, and it goes on from there when the window is active again.
TEST_F(MovieRunTest, AnInactiveWindowPausesTheMovie) {
    WriteGame({{"START", "start:\n"
                         "    OP_BG 0, 0, 0, 0, \"BG01\"\n    OP_TRANS 0, 0\n"
                         "    OP_MOVIE 1, \"full.avi\"\n"
                         "    OP_BG 0, 0, 0, 0, \"BG02\"\n    OP_TRANS 0, 0\n"
                         "idle:\n    OP_WAIT 10000\n    OP_JUMP idle\n"}});
    const uint32_t away = kFirstStart + 300, back = away + 1000;
    std::string input = "0 move 400 300\n" + std::to_string(away) + " deactivate\n" +
                        std::to_string(back) + " activate\n" + std::to_string(back + 315) +
                        " dump green.png\n" + std::to_string(back + 715) + " dump blue.png\n" +
                        std::to_string(back + 1200) + " dump after.png\n" +
                        std::to_string(back + 1500) + " end\n";
    ASSERT_EQ(Run(input), 0) << err_;
    kit::MovieClip clip = FullClip();
    // Without the pause the movie would have ended before any of these.
    EXPECT_EQ(CountMissesFlat(Dump("green.png"), clip.runs[1]), 0);
    EXPECT_EQ(CountMissesFlat(Dump("blue.png"), clip.runs[2]), 0);
    EXPECT_EQ(kit::DiffRgb(Dump("after.png"), kit::CropQip24(kit::SceneBgImage(2), 0, 0, 800, 600)),
              "");
}

// A movie whose file was cut short while the game plays it: it plays what
// there is and ends where the data ends, as before, so that the script goes
// on; and one line says that the file is damaged, once, however often the
// script plays it. The same movie whole, played first, tells nothing.
TEST_F(MovieRunTest, AMovieCutShortIsToldOnceAndEndsWhereItsDataEnds) {
    kit::MovieClip clip = Clip(800, 600);
    clip.runs = {{200, 40, 40, 50}, {40, 200, 40, 50}}; // two seconds each
    clip.withSound = true;                              // silence
    std::string error;
    ASSERT_EQ(kit::WriteMovieClip(tmp_ / "game/whole.avi", clip, &error), 1) << error;
    std::string bytes = ReadBytes(tmp_ / "game/whole.avi");
    ASSERT_EQ(kit::WriteFileText(tmp_ / "game/cut.avi", bytes.substr(0, bytes.size() / 2)), 1);
    WriteGame({{"START", "start:\n"
                         "    OP_BG 0, 0, 0, 0, \"BG01\"\n    OP_TRANS 0, 0\n"
                         "    OP_MOVIE 1, \"whole.avi\"\n"
                         "    OP_MOVIE 1, \"cut.avi\"\n"
                         "    OP_MOVIE 1, \"cut.avi\"\n"
                         "    OP_BG 0, 0, 0, 0, \"BG02\"\n    OP_TRANS 0, 0\n"
                         "idle:\n    OP_WAIT 10000\n    OP_JUMP idle\n"}});
    // The whole movie ends at 4 s; each cut one about half way.
    const uint32_t cutStart = kFirstStart + 4000 + kFrameMs;
    std::string input = "0 move 400 300\n" + std::to_string(cutStart + 1000) +
                        " dump cut_red.png\n" + std::to_string(cutStart + 6000) +
                        " dump after.png\n" + std::to_string(cutStart + 6100) + " end\n";
    ASSERT_EQ(Run(input), 0) << err_;
    EXPECT_EQ(gamerun::LinesStartingWith(err_, "tessivon: "),
              std::vector<std::string>{"tessivon: cannot play the movie: " + tmp_.path() +
                                       "/game/cut.avi is damaged: the file ends before its movie "
                                       "does (it was cut short)"})
        << err_;
    EXPECT_EQ(CountMissesFlat(Dump("cut_red.png"), clip.runs[0]), 0);
    // Both cut movies have ended well before 4 s each: the script has gone on.
    EXPECT_EQ(kit::DiffRgb(Dump("after.png"), kit::CropQip24(kit::SceneBgImage(2), 0, 0, 800, 600)),
              "");
}

} // namespace
