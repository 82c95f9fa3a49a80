// The scene's movie operations on a headless display: frames in every pixel
// format of the display, copied 1:1 or scaled into the destination; the
// script's modes; a missing file; suspending and reopening at the time.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/display_fixture.h"
#include "gfx/slots.h"
#include "kit/movie.h"
#include "platform/plat_clock.h"
#include "scene/movie.h"
#include "scene/scene_state.h"
#include "scene/scene_blocks.h"
#include "test_util.h"

namespace {

constexpr int kTolerance = 12;               // the codec's rounding of flat colours
constexpr int kTolerance16 = kTolerance + 8; // and 5 bits of a 16-bit pixel

kit::MovieClip Clip(int32_t w, int32_t h) {
    kit::MovieClip clip;
    clip.width = w;
    clip.height = h;
    clip.runs = {{200, 60, 20, 5}, {30, 90, 220, 5}}; // 200 ms each
    return clip;
}

bool Near(uint32_t rgb, const kit::MovieColourRun& c, int tolerance) {
    return std::abs(int(rgb >> 16 & 0xFF) - c.r) <= tolerance &&
           std::abs(int(rgb >> 8 & 0xFF) - c.g) <= tolerance &&
           std::abs(int(rgb & 0xFF) - c.b) <= tolerance;
}

class MovieSceneTest : public testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        gfxtest::OpenDisplay(GetParam());
        ASSERT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
        std::string error;
        ASSERT_EQ(kit::WriteMovieClip(tmp_ / "big.avi", Clip(800, 600), &error), 1) << error;
        ASSERT_EQ(kit::WriteMovieClip(tmp_ / "small.avi", Clip(160, 120), &error), 1) << error;
        gMovie = {};
    }
    void TearDown() override {
        CloseMovie();
        gfxtest::CloseDisplay();
    }
    // Points of the slot's 800 x 600 picture that are not the colour.
    int Misses(int32_t slot, const kit::MovieColourRun& c) {
        int tolerance = GetParam() == 16 ? kTolerance16 : kTolerance;
        int misses = 0;
        for (int y = 7; y < 600; y += 59) {
            for (int x = 3; x < 800; x += 61) {
                misses += !Near(gfxtest::PixelRgb(slot, x, y), c, tolerance);
            }
        }
        return misses;
    }
    testutil::TempDir tmp_;
};

// A clip of the screen's size is copied, a smaller one scaled; in each
// depth the frame comes in the display's own pixel format.
TEST_P(MovieSceneTest, FramesReachTheDestinationInTheDisplaysFormat) {
    kit::MovieClip clip = Clip(800, 600);
    for (const char* name : {"big.avi", "small.avi"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(StartMovie((tmp_ / name).c_str(), MOVIE_WAIT_FULL), MOVIE_STARTED);
        EXPECT_EQ(gMovie.mode, 2);
        EXPECT_EQ(gMovie.wait, 1);
        ASSERT_EQ(UpdateMovie(GetSlotSurface(SLOT_FRAME), {0, 0, 800, 600}), 0);
        EXPECT_EQ(Misses(SLOT_FRAME, clip.runs[0]), 0);
        PlatSleep(300);
        ASSERT_EQ(UpdateMovie(GetSlotSurface(SLOT_FRAME), {0, 0, 800, 600}), 0);
        EXPECT_EQ(Misses(SLOT_FRAME, clip.runs[1]), 0);
        PlatSleep(200);
        // Past the last frame: ended and closed.
        EXPECT_EQ(UpdateMovie(GetSlotSurface(SLOT_FRAME), {0, 0, 800, 600}), 1);
        EXPECT_EQ(gMovie.stream, nullptr);
        EXPECT_EQ(gMovie.mode, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, MovieSceneTest, testing::Values(16, 24, 32));

class MovieModeTest : public MovieSceneTest {};

// The script's modes: 0..2 play as given; another value (which the frame
// update would never draw, and a waited one would hold the script for good)
// plays full screen and waited. A file that is no movie leaves nothing open.
TEST_P(MovieModeTest, ModesAndFailures) {
    const struct {
        int32_t operand;
        int32_t mode, wait;
    } cases[] = {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 2, 1}, {-1, 2, 1}, {100, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand);
        ASSERT_EQ(StartMovie((tmp_ / "small.avi").c_str(), c.operand), MOVIE_STARTED);
        EXPECT_EQ(gMovie.mode, c.mode);
        EXPECT_EQ(gMovie.wait, c.wait);
    }
    // Starting another closes the one that plays.
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartMovie((tmp_ / "none.avi").c_str(), 1), MOVIE_OPEN_FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tessivon: cannot play the movie: " + (tmp_ / "none.avi") + " is missing\n");
    EXPECT_EQ(gMovie.stream, nullptr);
    EXPECT_EQ(gMovie.mode, 0);
    EXPECT_EQ(UpdateMovie(GetSlotSurface(SLOT_FRAME), {0, 0, 800, 600}), 1);
    CloseMovie();
    CloseMovie();
}

// Suspended before a display-mode switch, the movie reopens at its time.
TEST_P(MovieModeTest, SuspendAndReopenKeepTheTime) {
    kit::MovieClip clip = Clip(800, 600);
    ASSERT_EQ(StartMovie((tmp_ / "big.avi").c_str(), MOVIE_WAIT_FULL), MOVIE_STARTED);
    PlatSleep(250);
    ASSERT_EQ(UpdateMovie(GetSlotSurface(SLOT_FRAME), {0, 0, 800, 600}), 0);
    SuspendMovie();
    EXPECT_EQ(gMovie.stream, nullptr);
    EXPECT_EQ(gMovie.savedTime, 250);
    EXPECT_EQ(gMovie.mode, 2); // kept, so that the movie is reopened
    SuspendMovie();            // nothing open: harmless
    PlatSleep(1000);
    ASSERT_EQ(OpenMovie(nullptr, 1), 1);
    ASSERT_EQ(PlayMovie(), 1);
    ASSERT_EQ(UpdateMovie(GetSlotSurface(SLOT_FRAME), {0, 0, 800, 600}), 0);
    EXPECT_EQ(Misses(SLOT_FRAME, clip.runs[1]), 0);
    // The clip lasts 400 ms.
    PlatSleep(100);
    EXPECT_EQ(UpdateMovie(GetSlotSurface(SLOT_FRAME), {0, 0, 800, 600}), 0); // 350 ms
    PlatSleep(100);
    EXPECT_EQ(UpdateMovie(GetSlotSurface(SLOT_FRAME), {0, 0, 800, 600}), 1); // 450 ms
}

// A game load and the return to the title close a movie that plays, over
// the scene with its slot too; the game's end leaves that to the shut-down.
TEST_P(MovieModeTest, TeardownsCloseThePlayingMovie) {
    for (SceneTeardown kind : {SCENE_TEARDOWN_TITLE, SCENE_TEARDOWN_LOAD}) {
        SCOPED_TRACE(int(kind));
        ASSERT_EQ(StartMovie((tmp_ / "small.avi").c_str(), MOVIE_WAIT_OVER_SCENE), MOVIE_STARTED);
        ASSERT_EQ(CreateSlot(SLOT_MOVIE, 800, 600), 1);
        ReleaseScenePictures(kind);
        EXPECT_EQ(gMovie.stream, nullptr);
        EXPECT_EQ(gMovie.mode, 0);
        EXPECT_EQ(GetSlotSurface(SLOT_MOVIE), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Depth32, MovieModeTest, testing::Values(32));

} // namespace
