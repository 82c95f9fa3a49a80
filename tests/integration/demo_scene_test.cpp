// The demo's scene, run whole and headless: pictures dumped at fixed virtual
// times around the night cross-fade and in the middle of the rule transition
// are compared with pictures the kit rebuilds from the same source images
// with its own blend (kit/blend_ref.h), and two runs give the same dumps, the
// same sound and the same length.
//
// The run is at 32 bits per pixel, where the engine keeps the 8-bit channels
// of the pictures and the dump takes them as they are: every comparison is
// exact.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "kit/blend_ref.h"
#include "kit/png.h"
#include "kit/reg.h"
#include "kit/resident_images.h"
#include "kit/scene_images.h"
#include "test_util.h"

namespace {

using testutil::TempDir;

constexpr uint32_t kFrameMs = 15;

// The scene part of demo/scripts/START.tsa, in virtual ms after start. The
// script runs from the first frame (time 0) and every frame takes 15 ms, so
// these times follow from the script: the day cut in at once, the two timed
// messages (ending at 3780), the moves (1500 ms), the creature's fade
// (300 ms), a 1500 ms wait, two zooms of 600 ms and the creature's leaving
// (300 ms) put the start of the night cross-fade at 9285 and, after it and a
// 600 ms wait, the rule transition at 10935. A change of those times in the
// script (or of the timed text) moves both.
constexpr uint32_t kNightStart = 9285;
constexpr uint32_t kNightMs = 1020;
constexpr uint32_t kRuleStart = 10935;
constexpr uint32_t kRuleMs = 1022;
constexpr int32_t kCrossFadeSteps = 255;
constexpr int32_t kRuleSteps = 511;

// Where the sprites stand after their moves.
constexpr int32_t kChara1X = 160, kChara1Y = 200;
constexpr int32_t kChara2X = 520, kChara2Y = 220;
constexpr uint32_t kChara1Parts = 3; // the smile and the hat
constexpr uint32_t kBg1ScrollX = 160;

// A dump event at time d is taken in the frame at or after d and writes the
// picture presented by the frame before: a dump at frame time f + 15 shows
// the frame at f.
uint32_t DumpTimeOfFrame(uint32_t frame) {
    return frame + kFrameMs;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A copy of the demo game and a settings store for it.
class DemoSceneTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(tmp_ / "game");
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(TESSIVON_BUILD_DIR) + "/demo/game")) {
            if (entry.is_regular_file()) {
                std::filesystem::copy_file(entry.path(),
                                           tmp_ / ("game/" + entry.path().filename().string()));
            }
        }
        kit::RegSection section;
        kit::SetInstallValues(section, 2, tmp_ / "game", tmp_ / "game");
        ASSERT_EQ(kit::WriteRegFile(tmp_ / "store.reg", section), 1);
    }
    // Runs the demo in run<n>/ with a dump at each time (file <time>.png)
    // and the sound written to sound.wav; returns the exit code.
    int Run(int n, const std::vector<uint32_t>& dumps) {
        std::string dir = tmp_ / ("run" + std::to_string(n));
        std::filesystem::create_directories(dir);
        std::string input;
        for (uint32_t t : dumps) {
            input += std::to_string(t) + " dump " + std::to_string(t) + ".png\n";
        }
        kit::WriteFileText(dir + "/input.txt", input);
        std::string cmd = "cd '" + dir +
                          "' && env TESSIVON_PLATFORM=headless TESSIVON_DEPTH=32"
                          " TESSIVON_INPUT=input.txt TESSIVON_AUDIO=sound.wav"
                          " TESSIVON_REGISTRY='" +
                          (tmp_ / "store.reg") + "' XDG_RUNTIME_DIR='" + dir +
                          "' '" TESSIVON_BIN "' 2>err.txt";
        int status = std::system(cmd.c_str());
        err_ = ReadText(dir + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    kit::RgbImage Dump(int n, uint32_t t) {
        kit::PngImage png;
        std::string error;
        std::string path = tmp_ / ("run" + std::to_string(n) + "/" + std::to_string(t) + ".png");
        EXPECT_EQ(kit::ReadPng(path, &png, &error), 1) << error;
        return kit::RgbFromPng(png);
    }
    TempDir tmp_;
    std::string err_;
};

// A background window with the two sprites over it, as the scene holds them
// between the moves and the end of the rule transition.
kit::RgbImage SceneWithSprites(int bg, uint32_t scrollX) {
    kit::RgbImage scene = kit::CropQip24(kit::SceneBgImage(bg), scrollX, 0, 800, 600);
    kit::BlendMaskedRef(&scene, kit::CompositeParts(kit::SceneSpriteImages(1), kChara1Parts),
                        kit::SceneSpriteMask(1), kChara1X, kChara1Y);
    kit::BlendMaskedRef(&scene, kit::SceneSpriteImages(2)[0], kit::SceneSpriteMask(2), kChara2X,
                        kChara2Y);
    return scene;
}

// The game cursor over a picture: the mouse drives the interface from the
// start and the pointer stays where it starts, at (0, 0), which is where the
// cursor's hot spot (its cell's top-left corner) goes.
kit::RgbImage WithCursor(kit::RgbImage picture) {
    kit::BlendMaskedRef(&picture, kit::ResidentCursorImage(), kit::ResidentCursorMask(), 0, 0);
    return picture;
}

TEST_F(DemoSceneTest, CrossFadeAndRuleTransitionMatchTheKitsBlend) {
    const uint32_t before = kNightStart - 255;
    const std::vector<uint32_t> nightFrames = {kNightStart, kNightStart + 255, kNightStart + 510,
                                               kNightStart + 765, kNightStart + 1005};
    const uint32_t after = kNightStart + 1395;
    const uint32_t ruleHalf = kRuleStart + 510;
    std::vector<uint32_t> dumps = {DumpTimeOfFrame(before), DumpTimeOfFrame(after),
                                   DumpTimeOfFrame(ruleHalf)};
    for (uint32_t f : nightFrames) {
        dumps.push_back(DumpTimeOfFrame(f));
    }
    ASSERT_EQ(Run(1, dumps), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;

    kit::RgbImage day = SceneWithSprites(1, kBg1ScrollX);
    kit::RgbImage night = SceneWithSprites(2, 0);
    EXPECT_EQ(kit::DiffRgb(Dump(1, DumpTimeOfFrame(before)), WithCursor(day)), "")
        << "before the cross-fade";
    EXPECT_EQ(kit::DiffRgb(Dump(1, DumpTimeOfFrame(after)), WithCursor(night)), "")
        << "after the cross-fade";
    for (uint32_t f : nightFrames) {
        int32_t p = kit::TransStepRef(f - kNightStart, kNightMs, kCrossFadeSteps);
        EXPECT_EQ(kit::DiffRgb(Dump(1, DumpTimeOfFrame(f)),
                               WithCursor(kit::CrossFadeRef(day, night, uint32_t(p)))),
                  "")
            << "cross-fade at " << f - kNightStart << " ms, step " << p;
    }
    // The rule transition half way: the rule image's low values (the
    // top-left) show the day already, its high ones still the night.
    int32_t p = kit::TransStepRef(ruleHalf - kRuleStart, kRuleMs, kRuleSteps);
    EXPECT_EQ(p, 255);
    kit::RgbImage ruleWant = kit::RuleBlendRef(night, day, kit::SceneRuleImage().pixels, p, 0);
    EXPECT_EQ(kit::DiffRgb(Dump(1, DumpTimeOfFrame(ruleHalf)), WithCursor(ruleWant)), "")
        << "rule transition at step " << p;
    // The half-way picture is neither scene: the blend did run.
    EXPECT_NE(kit::DiffRgb(ruleWant, day), "");
    EXPECT_NE(kit::DiffRgb(ruleWant, night), "");
}

TEST_F(DemoSceneTest, RunsInAFixedTimeWithStableDumps) {
    // Dumps across the whole demo: the moves, the animated creature, the
    // zoom, the transitions and the messages over the last scene.
    std::vector<uint32_t> dumps;
    for (uint32_t t = 600; t <= 15000; t += 600) {
        dumps.push_back(t);
    }
    ASSERT_EQ(Run(1, dumps), 0) << err_;
    std::string err1 = err_;
    ASSERT_EQ(Run(2, dumps), 0) << err_;
    EXPECT_EQ(err_, err1);
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    for (uint32_t t : dumps) {
        std::string name = "/" + std::to_string(t) + ".png";
        std::string a = ReadText(tmp_ / ("run1" + name));
        EXPECT_FALSE(a.empty()) << "no dump at " << t;
        EXPECT_EQ(a, ReadText(tmp_ / ("run2" + name))) << "dump at " << t << " differs";
    }
    // The sound covers the run from the opening of the device to its end:
    // both runs last the same number of frames, and the demo ends by itself
    // long before the run limit (60 s).
    std::string wav1 = ReadText(tmp_ / "run1/sound.wav");
    std::string wav2 = ReadText(tmp_ / "run2/sound.wav");
    ASSERT_GT(wav1.size(), 44u);
    EXPECT_EQ(wav1.size(), wav2.size());
    EXPECT_TRUE(wav1 == wav2) << "the two runs sound different";
    double seconds = double(wav1.size() - 44) / (44100.0 * 4);
    EXPECT_GT(seconds, 10.0);
    EXPECT_LT(seconds, 30.0);
}

} // namespace
