// Part animations: loading from a kit-made archive (and refusing damaged
// files), the step rule, looping, stop and end requests and waited tracks
// on the virtual clock, and the parts drawn by the composition.
#include "scene_fixture.h"

#include "kit/anm.h"
#include "kit/arc.h"
#include "scene/scene_blocks.h"

namespace {

using namespace scenetest;
using kit::Bytes;

kit::QipImageSource Solid(uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint8_t b, uint8_t g,
                          uint8_t r) {
    kit::QipImageSource img;
    img.width = w;
    img.height = h;
    img.x = x;
    img.y = y;
    size_t n = size_t(w) * h;
    img.pixels.resize(3 * n);
    std::fill(img.pixels.begin(), img.pixels.begin() + n, b);
    std::fill(img.pixels.begin() + n, img.pixels.begin() + 2 * n, g);
    std::fill(img.pixels.begin() + 2 * n, img.pixels.end(), r);
    return img;
}

class AnmTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Picture set: base 40 x 30, part 1 (red) at (2, 3), part 2 (blue) at (10, 5).
        qip_ = kit::BuildQip({Solid(40, 30, 0, 0, 0, 80, 0), Solid(4, 4, 2, 3, 0, 0, 255),
                              Solid(6, 6, 10, 5, 255, 0, 0)},
                             24);
        kit::AnmTrackSource t0{0, {{1, 100}, {2, 100}}};
        kit::AnmTrackSource t1{1, {{2, 50}, {0, 50}}};
        kit::AnmTrackSource t2{0, {}}; // no steps
        kit::AnmTrackSource t3{1, {}};
        Write({{"anm", {{"EYES", kit::BuildAnm("FACE", {t0, t1, t2, t3})}}}});
    }
    void Write(std::vector<kit::ArcTypeSource> types) {
        types.push_back({"qip", {{"FACE", qip_}}});
        ASSERT_EQ(kit::WriteFileBytes(dir_ / "CHIP.ARC", kit::BuildArc(types)), 1);
    }
    void Start(int layer, int track) { StartAnmTrack(layer, track, PlatGetTime()); }
    Bytes qip_;
};

TEST_F(AnmTest, LoadsTracksAndPictures) {
    ASSERT_EQ(LoadAnm("CHIP.ARC", "EYES.anm", 1), 1);
    EXPECT_STREQ(gAnms[1].base, "FACE");
    EXPECT_EQ(gAnms[1].state[0].steps, 2u);
    EXPECT_EQ(gAnms[1].state[2].steps, 0u);
    EXPECT_EQ(gAnms[1].state[50].steps, 0u);
    EXPECT_EQ(gAnms[1].tracks[1].loop, 1u);
    EXPECT_EQ(gAnms[1].parts[2].x, 10u);
    int32_t w = 0, h = 0;
    EXPECT_EQ(GetSurfaceSize(LayerBaseSlot(1) + 2, &w, &h), 1);
    EXPECT_EQ(w, 6);
    FreeAnm(1);
    EXPECT_EQ(GetSurfaceSize(LayerBaseSlot(1) + 2, &w, &h), 0);
    EXPECT_EQ(gAnms[1].base[0], 0);
}

TEST_F(AnmTest, DamagedOrMismatchedFilesFailTheirLoad) {
    Bytes good = kit::BuildAnm("FACE", {{0, {{1, 10}}}});
    Bytes shortFile(good.begin(), good.end() - 1);
    Bytes noNul = kit::BuildAnm("FACEFACEFACE", {{0, {{1, 10}}}});
    Bytes badPart = kit::BuildAnm("FACE", {{0, {{100, 10}}}});
    Bytes negPart = kit::BuildAnm("FACE", {{0, {{-5, 10}}}});
    Bytes missingPicture = kit::BuildAnm("FACE", {{0, {{3, 10}}}}); // the set has 0..2
    Bytes noSet = kit::BuildAnm("NOSET", {{0, {{1, 10}}}});
    Write({{"anm",
            {{"SHORT", shortFile},
             {"NONUL", noNul},
             {"BADPART", badPart},
             {"NEGPART", negPart},
             {"MISSING", missingPicture},
             {"NOSET", noSet}}}});
    for (const char* name : {"SHORT.anm", "NONUL.anm", "BADPART.anm", "NEGPART.anm", "MISSING.anm",
                             "NOSET.anm", "ABSENT.anm"}) {
        EXPECT_EQ(LoadAnm("CHIP.ARC", name, 2), 0) << name;
    }
    EXPECT_EQ(LoadAnm("CHIP.ARC", "SHORT.anm", 4), 0);
    EXPECT_EQ(LoadAnm("CHIP.ARC", "SHORT.anm", -1), 0);
}

TEST_F(AnmTest, StepRuleNeverAdvancesMoreThanOneStep) {
    ASSERT_EQ(LoadAnm("CHIP.ARC", "EYES.anm", 1), 1);
    struct Case {
        uint32_t cur, elapsed;
        int32_t step;
    } cases[] = {{0, 0, 0},    {0, 100, 0},  {0, 101, 1},   {1, 200, 1},
                 {1, 201, -1}, {0, 1100, 1}, {1, 1100, -1}, {1, 50, 0} /* a restart goes back */};
    for (const Case& c : cases) {
        gAnms[1].state[0].cur = c.cur;
        EXPECT_EQ(GetAnmStep(1, 0, c.elapsed), c.step) << c.cur << " " << c.elapsed;
    }
    EXPECT_EQ(GetAnmStep(1, 2, 0), -1); // no steps
    EXPECT_EQ(GetAnmStep(1, 100, 0), -1);
    EXPECT_EQ(GetAnmStep(9, 0, 0), -1);
}

TEST_F(AnmTest, TracksEndLoopStopAndReleaseTheGate) {
    ASSERT_EQ(LoadAnm("CHIP.ARC", "EYES.anm", 1), 1);
    gLayers[1].shown = 1;
    Start(1, 0);
    Start(1, 1);
    AnmTrackState& a = gAnms[1].state[0];
    AnmTrackState& b = gAnms[1].state[1];
    EXPECT_EQ(UpdateLayerAnms(0), 0u);
    PlatSleep(1000); // a late frame: one step only
    EXPECT_EQ(UpdateLayerAnms(0), 2u);
    EXPECT_EQ(a.cur, 1u);
    EXPECT_EQ(b.cur, 1u);
    EXPECT_EQ(UpdateLayerAnms(0), 2u); // a ends, b loops
    EXPECT_EQ(a.done, 1u);
    EXPECT_EQ(a.running, 0u);
    EXPECT_EQ(b.cur, 0u);
    EXPECT_EQ(b.running, 1u);
    EXPECT_EQ(GetAnmTrackPart(1, 0), 2); // the last part stays drawn

    // An end request with a wait holds the gate until the pass is over.
    RequestTrackStop(1, 1);
    b.wait = 1;
    EXPECT_EQ(IsAnmWaiting(), 1);
    PlatSleep(60);
    UpdateLayerAnms(0);
    EXPECT_EQ(IsAnmWaiting(), 1);
    PlatSleep(60);
    UpdateLayerAnms(0);
    EXPECT_EQ(b.done, 1u);
    EXPECT_EQ(IsAnmWaiting(), 0);

    // A hidden layer's tracks freeze.
    Start(1, 0);
    a.cur = 0;
    gLayers[1].shown = 0;
    PlatSleep(150);
    EXPECT_EQ(UpdateLayerAnms(0), 0u);
    EXPECT_EQ(a.cur, 0u);

    // A dirty record reports 7 once.
    gAnms[1].dirty = 1;
    EXPECT_EQ(UpdateLayerAnms(0), 7u);
    EXPECT_EQ(UpdateLayerAnms(0), 0u);
    EXPECT_EQ(UpdateLayerAnms(4), 0u);
}

TEST_F(AnmTest, TracksWithoutStepsEndOrRestartEveryFrame) {
    ASSERT_EQ(LoadAnm("CHIP.ARC", "EYES.anm", 0), 1);
    gLayers[0].shown = 1;
    Start(0, 2);
    Start(0, 3);
    EXPECT_EQ(UpdateLayerAnms(0), 1u);
    EXPECT_EQ(gAnms[0].state[2].done, 1u);
    EXPECT_EQ(gAnms[0].state[3].running, 1u);
    EXPECT_EQ(UpdateLayerAnms(0), 1u); // the looping one reports every frame
    // The transition's update leaves the background's tracks alone.
    EXPECT_EQ(UpdateLayerAnms(1), 0u);
}

TEST_F(AnmTest, CurrentPartsAreDrawnOverTheSprite) {
    ASSERT_EQ(LoadAnm("CHIP.ARC", "EYES.anm", 1), 1);
    std::vector<uint8_t> mask(40 * 30, 255);
    LayerRecord& rec = gLayers[1];
    rec.mask = AllocAligned8(mask.size());
    ASSERT_NE(rec.mask, nullptr);
    memset(rec.mask, 255, mask.size());
    ASSERT_EQ(CreateSlot(SLOT_LAYER_COMPOSE + 1, 40, 30), 1);
    rec.src = {0, 0, 40, 30};
    rec.dst = {100, 200, 140, 230};
    rec.shown = 1;
    rec.anmInUse = 1;
    Start(1, 0);
    ComposeScene(0);
    EXPECT_EQ(gfxtest::PixelRgb(gScene.backScene, 103, 204), 0xFF0000u); // part 1
    EXPECT_EQ(gfxtest::PixelRgb(gScene.backScene, 112, 207), 0x005000u); // base
    // A part moved by the script is drawn at its new place.
    gAnms[1].parts[1].x = 20;
    ComposeScene(0);
    EXPECT_EQ(gfxtest::PixelRgb(gScene.backScene, 121, 204), 0xFF0000u);
    // A step whose part number lies outside the set draws nothing.
    gAnms[1].tracks[0].part[0] = 150;
    ComposeScene(0);
    EXPECT_EQ(gfxtest::PixelRgb(gScene.backScene, 121, 204), 0x005000u);
}

} // namespace
