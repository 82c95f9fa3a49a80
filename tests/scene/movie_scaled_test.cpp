// The movie's picture scaled once per picture and copied while it stays
// (gMovieScaled) gives every update exactly the frame that scaling on every
// update gives: over a play with new pictures, updates between pictures,
// marks drawn over the frame after each update (as the cursor is), and a
// display-mode switch in the middle, at both UseFilt settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "gfx/display_fixture.h"
#include "gfx/slots.h"
#include "kit/movie.h"
#include "platform/plat_clock.h"
#include "scene/movie.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "test_util.h"

namespace {

constexpr uint32_t kGameFrameMs = 15;
constexpr int kUpdates = 40;     // past the clip's 480 ms: the play ends
constexpr int kSwitchAfter = 13; // updates before the display-mode switch
constexpr SlotRect kScreen = {0, 0, 800, 600};

// Twelve pictures of 40 ms, each a colour of its own.
kit::MovieClip Clip() {
    kit::MovieClip clip;
    clip.width = 320;
    clip.height = 240;
    clip.fps = 25;
    for (int i = 0; i < 12; ++i) {
        clip.runs.push_back({uint8_t(20 * i), uint8_t(240 - 20 * i), uint8_t(i % 2 ? 200 : 40), 1});
    }
    return clip;
}

uint64_t HashSurface(const Surface* s) {
    uint64_t h = 1469598103934665603ull;
    size_t row = size_t(s->width) * size_t(s->format.bpp / 8);
    for (int32_t y = 0; y < s->height; ++y) {
        const uint8_t* p = s->pixels + size_t(y) * size_t(s->pitch);
        for (size_t x = 0; x < row; ++x) {
            h = (h ^ p[x]) * 1099511628211ull;
        }
    }
    return h;
}

struct ScaledCase {
    int32_t useFilt;
    int depthBefore, depthAfter; // the display's depth before and after the switch
};

class MovieScaledTest : public testing::TestWithParam<ScaledCase> {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_EQ(kit::WriteMovieClip(tmp_ / "clip.avi", Clip(), &error), 1) << error;
        useFilt_ = gSettings.UseFilt;
    }
    void TearDown() override {
        CloseMovie();
        gMovie = {};
        gMovieScaled.off = 0;
        gSettings.UseFilt = useFilt_;
        gfxtest::CloseDisplay();
    }
    // Opens the display at depth with its 800 x 600 frame slot.
    void OpenScreen(int depth) {
        gfxtest::OpenDisplay(depth);
        ASSERT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
    }
    // Plays the clip full screen, 15 ms of the headless clock between
    // updates, switching the display as the shell does after kSwitchAfter
    // updates. After each update the frame's hash is taken and a mark drawn
    // over it, which the next update must cover. 0 where the movie had ended.
    std::vector<uint64_t> Play(int32_t off) {
        const ScaledCase& c = GetParam();
        std::vector<uint64_t> frames;
        OpenScreen(c.depthBefore);
        gSettings.UseFilt = c.useFilt;
        gMovieScaled.off = off;
        EXPECT_EQ(StartMovie((tmp_ / "clip.avi").c_str(), MOVIE_WAIT_FULL), MOVIE_STARTED);
        for (int i = 0; i < kUpdates; ++i) {
            if (i == kSwitchAfter) {
                SuspendMovie();
                EXPECT_EQ(gMovieScaled.picture, nullptr);
                OpenScreen(c.depthAfter);
                EXPECT_EQ(OpenMovie(nullptr, 1), 1);
                EXPECT_EQ(PlayMovie(), 1);
            }
            Surface* frame = GetSlotSurface(SLOT_FRAME);
            if (UpdateMovie(frame, kScreen) == 1) {
                frames.push_back(0);
                continue;
            }
            frames.push_back(HashSurface(frame));
            SlotRect mark{100 + 7 * i, 80, 132 + 7 * i, 112};
            FillSurfaceRect(frame, &mark, 0x5A5A5A5Au >> (32 - frame->format.bpp));
            PlatSleep(kGameFrameMs);
        }
        EXPECT_EQ(gMovie.stream, nullptr);
        EXPECT_EQ(gMovieScaled.picture, nullptr); // freed with the movie
        gfxtest::CloseDisplay();
        return frames;
    }
    testutil::TempDir tmp_;
    int32_t useFilt_ = 0;
};

TEST_P(MovieScaledTest, KeptPictureGivesTheFramesOfScalingEveryUpdate) {
    std::vector<uint64_t> everyUpdate = Play(1);
    std::vector<uint64_t> kept = Play(0);
    ASSERT_EQ(kept.size(), everyUpdate.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i], everyUpdate[i]) << "update " << i;
    }
    // The play had what the kept picture must follow: new pictures on both
    // sides of the switch, updates between them, and its end.
    std::set<uint64_t> before(everyUpdate.begin(), everyUpdate.begin() + kSwitchAfter);
    std::set<uint64_t> after(everyUpdate.begin() + kSwitchAfter, everyUpdate.end());
    after.erase(0);
    EXPECT_GE(before.size(), 4u);
    EXPECT_GE(after.size(), 4u);
    int repeats = 0;
    for (size_t i = 1; i < everyUpdate.size(); ++i) {
        repeats += everyUpdate[i] != 0 && everyUpdate[i] == everyUpdate[i - 1];
    }
    EXPECT_GE(repeats, 8);
    EXPECT_EQ(everyUpdate.back(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieScaledTest,
                         testing::Values(ScaledCase{0, 32, 32}, ScaledCase{1, 32, 32},
                                         ScaledCase{1, 32, 16}, ScaledCase{0, 16, 24},
                                         ScaledCase{1, 24, 24}, ScaledCase{1, 16, 16}),
                         [](const testing::TestParamInfo<ScaledCase>& info) {
                             const ScaledCase& c = info.param;
                             return "UseFilt" + std::to_string(c.useFilt) + "_" +
                                    std::to_string(c.depthBefore) + "to" +
                                    std::to_string(c.depthAfter);
                         });

} // namespace
