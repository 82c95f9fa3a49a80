// The demo's MOVIE chapter, headless: the sunset clip full screen shows the
// colour its clock puts at each dump, the ripple clip lies over the day scene
// at half transparency, and the scene comes back when it ends. The colours
// are the ones demo/CMakeLists.txt gives the kit's movie command.
#include <gtest/gtest.h>

#include <cstdlib>

#include "integration/demo_run.h"
#include "kit/scene_images.h"

namespace {

using demorun::DemoRun;
using demorun::kFrameMs;

// The frames in which each clip shows its first picture (its clock at 0):
// the chapter begins after FULL's last page is answered.
constexpr uint32_t kSunsetStart = demorun::kMovieFrom;
constexpr uint32_t kSunsetMs = 1440;
constexpr uint32_t kRippleStart = kSunsetStart + kSunsetMs + kFrameMs;
constexpr uint32_t kRippleMs = 1200;
constexpr int kTolerance = 12; // the codec's rounding of flat colours

struct Rgb {
    int r, g, b;
};
// 12 runs of 3 frames (120 ms) and 6 runs of 5 frames (200 ms).
constexpr Rgb kSunset[] = {{0xf8, 0xd0, 0x70}, {0xf8, 0xb0, 0x60}, {0xf0, 0x90, 0x50},
                           {0xe8, 0x70, 0x48}, {0xd8, 0x50, 0x40}, {0xc0, 0x40, 0x48},
                           {0xa0, 0x38, 0x58}, {0x80, 0x30, 0x68}, {0x60, 0x28, 0x70},
                           {0x40, 0x20, 0x60}, {0x28, 0x18, 0x50}, {0x18, 0x10, 0x40}};
constexpr Rgb kRipple[] = {{0x30, 0x60, 0xc0}, {0x40, 0x80, 0xd0}, {0x50, 0xa0, 0xe0},
                           {0x60, 0xc0, 0xf0}, {0x50, 0xa0, 0xe0}, {0x40, 0x80, 0xd0}};

// A dump at t shows the frame at t - 15.
uint32_t DumpAt(uint32_t start, uint32_t clock) {
    return start + clock + kFrameMs;
}

// Points of the picture that differ from want(x, y) by more than the
// tolerance, over a grid of rows [y0, y1).
template <typename Want>
int CountMisses(const kit::RgbImage& img, uint32_t y0, uint32_t y1, Want want) {
    int misses = 0;
    for (uint32_t y = y0 + 5; y < y1; y += 30) {
        for (uint32_t x = 5; x < img.width; x += 30) {
            const uint8_t* p = &img.rgb[3 * (size_t(y) * img.width + x)];
            Rgb w = want(x, y);
            if (std::abs(p[0] - w.r) > kTolerance || std::abs(p[1] - w.g) > kTolerance ||
                std::abs(p[2] - w.b) > kTolerance) {
                ++misses;
            }
        }
    }
    return misses;
}

TEST_F(DemoRun, MovieChapterPlaysBothClipsAndGivesTheSceneBack) {
    demorun::Input input;
    // Every step before the chapter: the first way, the first door.
    for (size_t i = 0; i < demorun::kSavePointStep; ++i) {
        const demorun::StoryStep& step = demorun::kStory[i];
        if (step.kind == demorun::Waits::Choice) {
            input.Click(step.at, demorun::kRowCentreX, demorun::RowCentreY(0));
        } else if (step.kind == demorun::Waits::Region) {
            input.Click(step.at, demorun::DoorCentreX(1), demorun::kDoorCentreY);
        } else {
            input.Click(step.at, demorun::kFreeX, demorun::kFreeY);
        }
    }
    input.Dump(DumpAt(kSunsetStart, 60), "sunset0");
    input.Dump(DumpAt(kSunsetStart, 700), "sunset5");
    input.Dump(DumpAt(kSunsetStart, 1380), "sunset11");
    input.Dump(DumpAt(kRippleStart, 500), "ripple2");
    input.Dump(DumpAt(kRippleStart, 700), "ripple3");
    input.Dump(DumpAt(kRippleStart, kRippleMs), "after");
    input.Line(DumpAt(kRippleStart, kRippleMs) + 100, "end");
    ASSERT_EQ(Run(1, input, kSunsetStart + 5000), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;

    // The first picture while the message window still fades out below it
    // (full-text mode handed back to the window): its rows above the window.
    for (int run : {0, 5, 11}) {
        Rgb c = kSunset[run];
        EXPECT_EQ(CountMisses(Dump(1, "sunset" + std::to_string(run)), 0, run == 0 ? 400 : 600,
                              [&](uint32_t, uint32_t) { return c; }),
                  0)
            << run;
    }
    // Over the scene: the sky (the top 90 rows, above the sprites and the game
    // cursor, which a movie hides) of the ending's day, scrolled by 160, each
    // channel (256 scene + 128 movie - 128 scene) / 256.
    kit::RgbImage scene = kit::CropQip24(kit::SceneBgImage(1), 160, 0, 800, 600);
    for (int run : {2, 3}) {
        Rgb c = kRipple[run];
        EXPECT_EQ(CountMisses(Dump(1, "ripple" + std::to_string(run)), 0, 90,
                              [&](uint32_t x, uint32_t y) {
                                  const uint8_t* s = &scene.rgb[3 * (size_t(y) * 800 + x)];
                                  return Rgb{kit::BlendChannelRef(s[0], uint32_t(c.r), 128),
                                             kit::BlendChannelRef(s[1], uint32_t(c.g), 128),
                                             kit::BlendChannelRef(s[2], uint32_t(c.b), 128)};
                              }),
                  0)
            << run;
    }
    // The ripple clip ended: the sky as it was.
    EXPECT_TRUE(demorun::Crop(Dump(1, "after"), {0, 0, 800, 90}) ==
                demorun::Crop(scene, {0, 0, 800, 90}));
}

} // namespace
