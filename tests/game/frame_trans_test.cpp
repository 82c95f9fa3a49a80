// The frame update over the transition driver: the frame that ends a
// transition shows the new scene, and the frame counts it advances by.
#include "scene/scene_fixture.h"

#include "game/frame.h"
#include "scene/scene_blocks.h"

namespace {

using namespace scenetest;

TEST_F(TransTest, FrameShowsTheNewSceneInTheFrameTheTransitionEnds) {
    StartTrans(25, 300);
    UpdateFrame(15, INPUT_MODE_MOUSE, PlatGetTime());
    PlatSleep(400);
    UpdateFrame(15, INPUT_MODE_MOUSE, PlatGetTime());
    EXPECT_EQ(gTrans.active, 0);
    EXPECT_TRUE(SameImage(newPic_, ReadRef(SLOT_FRAME)));
}

TEST(FrameCounts, ClampedAndRaw) {
    struct Case {
        uint32_t elapsed;
        int32_t n, raw;
    } cases[] = {{0, 1, 1},   {14, 1, 1},   {15, 1, 1},
                 {29, 1, 1},  {30, 2, 2},   {120, 8, 8},
                 {134, 8, 8}, {300, 8, 20}, {0xFFFFFFFFu, 8, 286331153}};
    for (const Case& c : cases) {
        FrameCounts f = GetFrameCounts(c.elapsed);
        EXPECT_EQ(f.n, c.n) << c.elapsed;
        EXPECT_EQ(f.raw, c.raw) << c.elapsed;
    }
}

} // namespace
