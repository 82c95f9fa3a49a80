// The demo's scene, run whole and headless: pictures dumped at fixed virtual
// times around the night cross-fade and in the middle of the rule transition
// are compared with pictures the kit rebuilds from the same source images
// with its own blend (kit/blend_ref.h), and two runs played with the same
// input give the same dumps, the same sound and the same length.
//
// The runs are at 32 bits per pixel, where the engine keeps the 8-bit
// channels of the pictures and the dump takes them as they are: every
// comparison is exact.
#include <gtest/gtest.h>

#include "demo_run.h"
#include "kit/blend_ref.h"
#include "kit/resident_images.h"
#include "kit/scene_images.h"

namespace {

using namespace demorun;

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

using DemoSceneTest = DemoRun;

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
    // The opening needs no input; the run ends once it is over.
    Input input;
    for (uint32_t t : dumps) {
        input.Dump(t, std::to_string(t));
    }
    ASSERT_EQ(Run(1, input, kRuleStart + kRuleMs + 500), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;

    kit::RgbImage day = SceneWithSprites(1, kBg1ScrollX);
    kit::RgbImage night = SceneWithSprites(2, 0);
    auto dump = [&](uint32_t frame) { return Dump(1, std::to_string(DumpTimeOfFrame(frame))); };
    EXPECT_EQ(kit::DiffRgb(dump(before), WithCursor(day)), "") << "before the cross-fade";
    EXPECT_EQ(kit::DiffRgb(dump(after), WithCursor(night)), "") << "after the cross-fade";
    for (uint32_t f : nightFrames) {
        int32_t p = kit::TransStepRef(f - kNightStart, kNightMs, kCrossFadeSteps);
        EXPECT_EQ(kit::DiffRgb(dump(f), WithCursor(kit::CrossFadeRef(day, night, uint32_t(p)))), "")
            << "cross-fade at " << f - kNightStart << " ms, step " << p;
    }
    // The rule transition half way: the rule image's low values (the
    // top-left) show the day already, its high ones still the night.
    int32_t p = kit::TransStepRef(ruleHalf - kRuleStart, kRuleMs, kRuleSteps);
    EXPECT_EQ(p, 255);
    kit::RgbImage ruleWant = kit::RuleBlendRef(night, day, kit::SceneRuleImage().pixels, p, 0);
    EXPECT_EQ(kit::DiffRgb(dump(ruleHalf), WithCursor(ruleWant)), "")
        << "rule transition at step " << p;
    // The half-way picture is neither scene: the blend did run.
    EXPECT_NE(kit::DiffRgb(ruleWant, day), "");
    EXPECT_NE(kit::DiffRgb(ruleWant, night), "");
}

TEST_F(DemoSceneTest, RunsInAFixedTimeWithStableDumps) {
    // Dumps across the whole demo: the moves, the animated creature, the
    // zoom, the transitions, the messages, the choice, the branch and the
    // ending, with the story answered by clicks at fixed times.
    Input input;
    input.Story(1, false);
    std::vector<uint32_t> dumps;
    for (uint32_t t = 600; t < kStory[std::size(kStory) - 1].at; t += 600) {
        dumps.push_back(t);
        input.Dump(t, std::to_string(t));
    }
    ASSERT_EQ(Run(1, input), 0) << err_;
    std::string err1 = err_;
    ASSERT_EQ(Run(2, input), 0) << err_;
    // The same lines, but for the run's own folder in the paths they name.
    std::string err2 = err_;
    for (size_t at = 0; (at = err2.find(RunDir(2), at)) != std::string::npos;) {
        err2.replace(at, RunDir(2).size(), RunDir(1));
    }
    EXPECT_EQ(err2, err1);
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    for (uint32_t t : dumps) {
        std::string a = ReadText(DumpPath(1, std::to_string(t)));
        EXPECT_FALSE(a.empty()) << "no dump at " << t;
        EXPECT_EQ(a, ReadText(DumpPath(2, std::to_string(t)))) << "dump at " << t << " differs";
    }
    // The sound covers the run from the opening of the device to its end:
    // both runs last the same number of frames, and the game ends by itself
    // after its last line was answered, long before the run limit.
    std::string wav1 = ReadText(RunDir(1) + "/sound.wav");
    std::string wav2 = ReadText(RunDir(2) + "/sound.wav");
    ASSERT_GT(wav1.size(), 44u);
    EXPECT_EQ(wav1.size(), wav2.size());
    EXPECT_TRUE(wav1 == wav2) << "the two runs sound different";
    double seconds = double(wav1.size() - 44) / (44100.0 * 4);
    EXPECT_GT(seconds, double(kStory[std::size(kStory) - 1].at) / 1000);
    EXPECT_LT(seconds, double(kStoryRunMs) / 1000);
}

} // namespace
