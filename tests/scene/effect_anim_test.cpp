// Effect animations from effect.arc: loading (frame counts, masks at their
// frames' size), the frame shown at chosen times of a pass (first, middle,
// last, the loop's restart) drawn against a reference blend, freezing, the
// save record's reload, and instances that must never draw wrongly.
#include "scene_fixture.h"

#include <array>

#include "gfx/blend.h"
#include "kit/fx.h"
#include "kit/qip.h"
#include "scene/effect_anim.h"
#include "scene/scene_blocks.h"

namespace {

using namespace scenetest;

constexpr int kFrameW = 20;
constexpr int kFrameH = 10;

uint32_t FrameColour(int f) {
    return 0x203040u + uint32_t(f) * 0x301A0Cu;
}

// Frame f: one colour, at offset (f, 2) from the origin.
kit::QipImageSource MakeFrame(int f, int w = kFrameW, int h = kFrameH) {
    kit::QipImageSource img;
    img.width = uint32_t(w);
    img.height = uint32_t(h);
    img.x = uint32_t(f);
    img.y = 2;
    size_t n = size_t(w) * h;
    img.pixels.resize(3 * n);
    uint32_t rgb = FrameColour(f);
    for (size_t i = 0; i < n; i++) {
        img.pixels[i] = uint8_t(rgb);
        img.pixels[n + i] = uint8_t(rgb >> 8);
        img.pixels[2 * n + i] = uint8_t(rgb >> 16);
    }
    return img;
}

std::vector<uint8_t> FrameMask(int f, int w = kFrameW, int h = kFrameH) {
    std::vector<uint8_t> m(size_t(w) * h);
    for (size_t i = 0; i < m.size(); i++) {
        m[i] = uint8_t((i * 37 + f * 11) % 5 == 0 ? 0 : (i * 29 + f * 50) & 0xFF);
    }
    return m;
}

kit::QipImageSource MaskImage(const std::vector<uint8_t>& m, int w = kFrameW, int h = kFrameH) {
    kit::QipImageSource img;
    img.width = uint32_t(w);
    img.height = uint32_t(h);
    img.pixels = m;
    return img;
}

kit::EffectAnimSource MakeAnim(const std::string& name, int count, bool masks) {
    kit::EffectAnimSource a{name, {}, {}};
    for (int f = 0; f < count; f++) {
        a.frames.push_back(MakeFrame(f));
        if (masks) {
            a.masks.push_back(MaskImage(FrameMask(f)));
        }
    }
    return a;
}

class EffectAnimTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        CreateEffectSet();
        ASSERT_NE(gEffectSet, nullptr);
        background_ = Pattern(800, 600, 3);
    }
    void TearDown() override {
        FreeEffectSet();
        SceneTest::TearDown();
    }
    void WriteEffects(const std::vector<kit::EffectAnimSource>& anims) {
        ASSERT_EQ(kit::WriteFileBytes(dir_ / "effect.arc", kit::BuildEffectArc(anims)), 1);
    }
    // The frame image after the set was drawn over the background; bits out.
    RefImage Draw(uint32_t* bits = nullptr, SlotRect r1 = {}, SlotRect r2 = {}, SlotRect r3 = {}) {
        PutRef(SLOT_FRAME, background_);
        uint32_t b = DrawEffects(gEffectSet, r1, r2, r3);
        if (bits) {
            *bits = b;
        }
        return ReadRef(SLOT_FRAME);
    }
    // The background with frame f drawn at origin (x, y) through its mask
    // (or covering, without one).
    RefImage Expect(std::initializer_list<std::array<int, 3>> frames, bool masks = true) {
        RefImage want = background_;
        for (const auto& [f, x, y] : frames) {
            std::vector<uint8_t> m = FrameMask(f);
            for (int j = 0; j < kFrameH; j++) {
                for (int i = 0; i < kFrameW; i++) {
                    int sx = x + f + i, sy = y + 2 + j;
                    if (sx < 0 || sy < 0 || sx >= 800 || sy >= 600) {
                        continue;
                    }
                    uint32_t w = masks ? MaskWeight(m[size_t(j) * kFrameW + i]) : 255;
                    want.at(sx, sy) = RefMix(want.at(sx, sy), FrameColour(f), w, false);
                }
            }
        }
        return want;
    }
    RefImage background_;
};

// Count 5 over 1000 ms: trunc(elapsed x 5 / 1000) at the start, the middle
// and the end of a pass; the last frame shows once at the end and a looping
// instance starts again at frame 0, a one-shot one ends.
TEST_F(EffectAnimTest, FramesAtChosenTimesOfLoopingAndOneShotPasses) {
    WriteEffects({MakeAnim("spark", 5, true)});
    ASSERT_EQ(LoadEffectSlot(gEffectSet, 1, "spark", 0), 1);
    StartEffect(gEffectSet, 0, 1, 1, 100, 50, 1000);
    StartEffect(gEffectSet, 1, 1, 0, 400, 300, 1000);
    struct Step {
        uint32_t sleep;
        int loopFrame;
        int oneShotFrame; // -1: not drawn
    } steps[] = {
        {0, 0, 0},   {199, 0, 0},  {1, 1, 1},    {250, 2, 2},
        {349, 3, 3}, {1, 4, 4},    {199, 4, 4}, // 999 ms
        {1, 4, 4}, // 1000 ms: the last frame once; the loop restarts, the one-shot ends
        {0, 0, -1},  {600, 3, -1}, {400, 4, -1}, {10, 0, -1},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n++);
        PlatSleep(s.sleep);
        RefImage got = Draw();
        if (s.oneShotFrame >= 0) {
            EXPECT_TRUE(
                SameImage(Expect({{s.loopFrame, 100, 50}, {s.oneShotFrame, 400, 300}}), got));
        } else {
            EXPECT_TRUE(SameImage(Expect({{s.loopFrame, 100, 50}}), got));
        }
    }
    EXPECT_EQ(gEffectSet->inst[1].active, 0u);
    EXPECT_EQ(gEffectSet->inst[0].active, 1u);
}

// While frozen an instance shows its stored frame however long the pause
// lasts; after the pause (its start moved on) it goes on from there.
TEST_F(EffectAnimTest, FrozenInstancesHoldTheirFrameAndGoOnAfterTheShift) {
    WriteEffects({MakeAnim("spark", 5, true)});
    ASSERT_EQ(LoadEffectSlot(gEffectSet, 0, "spark", 0), 1);
    StartEffect(gEffectSet, 3, 0, 0, 10, 10, 500);
    PlatSleep(250);
    EXPECT_TRUE(SameImage(Expect({{2, 10, 10}}), Draw()));
    SetEffectsFrozen(gEffectSet, 1);
    PlatSleep(5000);
    EXPECT_TRUE(SameImage(Expect({{2, 10, 10}}), Draw()));
    ShiftEffectTimes(gEffectSet, 5000);
    SetEffectsFrozen(gEffectSet, 0);
    PlatSleep(100);
    EXPECT_TRUE(SameImage(Expect({{3, 10, 10}}), Draw()));
    // A fresh start shows frame 0 when frozen before its first draw.
    SetEffectsFrozen(gEffectSet, 1);
    StartEffect(gEffectSet, 4, 0, 1, 200, 10, 300);
    PlatSleep(1000);
    EXPECT_TRUE(SameImage(Expect({{3, 10, 10}, {0, 200, 10}}), Draw()));
    SetEffectsFrozen(gEffectSet, 0);
}

// Loading: 30 frames load and 31 do not; a mask of another size than its
// frame, a name longer than an entry's, or mode 2 without masks fail, and a
// failed load leaves the slot empty with its surfaces released.
TEST_F(EffectAnimTest, LoadsCheckCountsNamesAndMaskSizes) {
    kit::EffectAnimSource odd = MakeAnim("oddmask", 2, true);
    odd.masks[1] = MaskImage(FrameMask(1, kFrameW - 1, kFrameH), kFrameW - 1, kFrameH);
    WriteEffects({MakeAnim("thirty", 30, false), MakeAnim("over", 31, false),
                  MakeAnim("plain", 2, false), odd, MakeAnim("masked", 2, true)});
    struct Case {
        const char* name;
        uint32_t mode;
        int loaded;
    } cases[] = {
        {"thirty", 0, 1},  {"over", 0, 0},   {"plain", 2, 0},     {"plain", 6, 1},
        {"oddmask", 0, 0}, {"masked", 2, 1}, {"ninechars", 0, 0}, {"missing", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadEffectSlot(gEffectSet, 2, c.name, c.mode), c.loaded);
        EXPECT_EQ(gEffectSet->anim[2] != nullptr, c.loaded == 1);
        if (!c.loaded) {
            EXPECT_EQ(GetSlotSurface(SLOT_EFFECT + 60), nullptr);
            EXPECT_EQ(GetSlotSurface(SLOT_EFFECT + 61), nullptr);
        }
    }
    EXPECT_EQ(LoadEffectSlot(gEffectSet, 3, "plain", 0), 0);
    EXPECT_EQ(LoadEffectSlot(gEffectSet, -1, "plain", 0), 0);
    // Slot 0's frames stay when slot 1 is loaded and unloaded.
    ASSERT_EQ(LoadEffectSlot(gEffectSet, 0, "thirty", 0), 1);
    EXPECT_NE(GetSlotSurface(SLOT_EFFECT + 29), nullptr);
    ASSERT_EQ(LoadEffectSlot(gEffectSet, 1, "plain", 0), 1);
    UnloadEffectSlot(gEffectSet, 1);
    EXPECT_NE(GetSlotSurface(SLOT_EFFECT + 29), nullptr);
    EXPECT_EQ(GetSlotSurface(SLOT_EFFECT + 30), nullptr);
}

// Without masks a frame is drawn at the constant alpha 255 over its rectangle; overlap bits follow
// the drawn rectangles; instance 15 lies over instance 0.
TEST_F(EffectAnimTest, UnmaskedFramesCoverAndLaterInstancesLieOver) {
    WriteEffects({MakeAnim("plain", 2, false)});
    ASSERT_EQ(LoadEffectSlot(gEffectSet, 0, "plain", 0), 1);
    StartEffect(gEffectSet, 15, 0, 1, 105, 50, 1000);
    StartEffect(gEffectSet, 0, 0, 1, 100, 50, 1000);
    uint32_t bits = 0;
    RefImage got = Draw(&bits, {0, 0, 101, 100}, {124, 60, 200, 200}, {125, 0, 300, 600});
    EXPECT_TRUE(SameImage(Expect({{0, 100, 50}, {0, 105, 50}}, false), got));
    EXPECT_EQ(bits, 1u | 2u); // frame 0 of 15 ends at x 125: no overlap with the third
}

// Instances that have nothing right to show draw nothing and never divide
// by zero: a slot without an animation, a stored frame past a shorter
// animation while frozen, a duration of 0, a slot outside 0..2.
TEST_F(EffectAnimTest, InstancesWithoutAFrameToShowDrawNothing) {
    WriteEffects({MakeAnim("spark", 5, true), MakeAnim("short", 2, true)});
    StartEffect(gEffectSet, 0, 2, 1, 10, 10, 100); // slot 2 is empty
    EXPECT_EQ(gEffectSet->inst[0].active, 1u);
    EXPECT_TRUE(SameImage(background_, Draw()));
    StartEffect(gEffectSet, 1, 0, 1, 10, 10, 0);
    StartEffect(gEffectSet, 2, 3, 1, 10, 10, 100);
    StartEffect(gEffectSet, 16, 0, 1, 10, 10, 100);
    EXPECT_EQ(gEffectSet->inst[1].active, 0u);
    EXPECT_EQ(gEffectSet->inst[2].active, 0u);
    // Frozen at frame 4, then the slot gets a 2-frame animation.
    ASSERT_EQ(LoadEffectSlot(gEffectSet, 1, "spark", 0), 1);
    StartEffect(gEffectSet, 5, 1, 1, 300, 300, 500);
    PlatSleep(450);
    EXPECT_TRUE(SameImage(Expect({{4, 300, 300}}), Draw()));
    SetEffectsFrozen(gEffectSet, 1);
    ASSERT_EQ(LoadEffectSlot(gEffectSet, 1, "short", 0), 1);
    EXPECT_TRUE(SameImage(background_, Draw()));
    SetEffectsFrozen(gEffectSet, 0);
    EXPECT_TRUE(SameImage(Expect({{1, 300, 300}}), Draw()));
    // A record with a running instance of duration 0 and one on a slot
    // outside the set: the first shows its last frame and ends.
    EffectSaveRecord rec{};
    rec.present[1] = 1;
    memcpy(rec.name[1], "spark", 5);
    rec.inst[6] = {1, 0, 0, 1, 50, 60, 0, 0};
    rec.inst[7] = {9, 0, 1, 1, 50, 60, 100, 0};
    ASSERT_EQ(LoadEffectSet(gEffectSet, &rec, PlatGetTime()), 1);
    EXPECT_TRUE(SameImage(Expect({{4, 50, 60}}), Draw()));
    EXPECT_EQ(gEffectSet->inst[6].active, 0u);
    EXPECT_TRUE(SameImage(background_, Draw()));
}

// A frame whose offset in the picture file puts it past the range of screen
// coordinates (from any origin) draws nothing and touches no rectangle.
TEST_F(EffectAnimTest, FramesPlacedBeyondTheCoordinatesDrawNothing) {
    struct Case {
        uint32_t dx, dy;
        int32_t x, y;
    };
    const Case cases[] = {
        {0x7FFFFF00u, 2, 790, 10},  {2, 0x7FFFFFF0u, 10, 590}, {0x80000000u, 2, -10, 10},
        {2, 0x80000001u, 10, -300}, {0x7FFFFFFFu, 2, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " from " << c.x << "," << c.y);
        kit::EffectAnimSource a = MakeAnim("far", 1, false);
        a.frames[0].x = c.dx;
        a.frames[0].y = c.dy;
        WriteEffects({a});
        ASSERT_EQ(LoadEffectSlot(gEffectSet, 0, "far", 0), 1);
        StartEffect(gEffectSet, 0, 0, 1, c.x, c.y, 1000);
        uint32_t bits = 7;
        EXPECT_TRUE(SameImage(background_,
                              Draw(&bits, {-2000000000, -2000000000, 2000000000, 2000000000})));
        EXPECT_EQ(bits, 0u);
    }
}

// The save record and its reload: a looping instance starts again at frame 0
// at the load, a one-shot one shows its last frame once and ends, and an
// animation that cannot be loaded again keeps its name without frames.
TEST_F(EffectAnimTest, SaveRecordReloadsTheAnimationsAndRestartsTheLoops) {
    WriteEffects({MakeAnim("spark", 5, true), MakeAnim("short", 2, true)});
    ASSERT_EQ(LoadEffectSlot(gEffectSet, 0, "spark", 0), 1);
    ASSERT_EQ(LoadEffectSlot(gEffectSet, 2, "short", 4), 1);
    StartEffect(gEffectSet, 0, 0, 1, 100, 100, 1000);
    StartEffect(gEffectSet, 9, 0, 0, 300, 100, 1000);
    StartEffect(gEffectSet, 10, 2, 1, 500, 100, 800);
    PlatSleep(600);
    EffectSaveRecord rec;
    SaveEffectSet(gEffectSet, &rec);
    EXPECT_EQ(rec.present[0], 1u);
    EXPECT_EQ(rec.present[1], 0u);
    EXPECT_EQ(rec.mode[2], 4u);
    EXPECT_STREQ(rec.name[2], "short");
    UnloadEffectSlots(gEffectSet);
    EXPECT_EQ(gEffectSet->inst[0].active, 0u);
    // "short" is gone from the archive before the load.
    WriteEffects({MakeAnim("spark", 5, true)});
    PlatSleep(60000);
    ASSERT_EQ(LoadEffectSet(gEffectSet, &rec, PlatGetTime()), 1);
    ASSERT_NE(gEffectSet->anim[2], nullptr);
    EXPECT_EQ(gEffectSet->anim[2]->count, 0u);
    EXPECT_STREQ(gEffectSet->anim[2]->name, "short");
    EXPECT_EQ(gEffectSet->inst[10].active, 1u);
    EXPECT_TRUE(SameImage(Expect({{0, 100, 100}, {4, 300, 100}}), Draw()));
    EXPECT_EQ(gEffectSet->inst[9].active, 0u);
    PlatSleep(500);
    EXPECT_TRUE(SameImage(Expect({{2, 100, 100}}), Draw()));
    EffectSaveRecord again;
    SaveEffectSet(gEffectSet, &again);
    EXPECT_STREQ(again.name[2], "short");
    EXPECT_EQ(again.present[2], 1u);
}

} // namespace
