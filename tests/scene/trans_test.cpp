// The transition driver on the virtual clock: the step table and end rule of
// every kind, the skip rule, cross-fade pictures against the reference blend,
// the rule alpha map and the kept sprite animations.
#include "scene_fixture.h"

#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "text/text_blocks.h"

namespace {

using namespace scenetest;

// The expected step count S of each kind, indexed by kind 0 .. 45.
constexpr int32_t kSteps[46] = {0,   16,  16,  16,  16,  32,  40,  300, 16,  16, 128, 52,
                                52,  64,  64,  120, 400, 600, 600, 800, 800, 18, 32,  255,
                                255, 255, 255, 511, 600, 600, 800, 800, 90,  90, 32,  32,
                                600, 800, 360, 360, 360, 360, 511, 255, 511, 511};

// Kinds that end when the step reaches S; every other kind needs a step above S.
bool EndsAtS(int kind) {
    return (kind >= 1 && kind <= 20) || (kind >= 28 && kind <= 31);
}

TEST_F(TransTest, StepTableAndEndRuleOfEveryKind) {
    // For each kind S - 1 never ends, S ends only for EndsAtS kinds and S + 1 always ends; kind 0
    // ends at step 0.
    for (int kind = 0; kind < 46; ++kind) {
        EXPECT_EQ(GetTransStepCount(kind), kSteps[kind]) << kind;
        int32_t s = kSteps[kind];
        if (kind == 0) {
            EXPECT_EQ(IsTransEnd(0, 0), 1);
            continue;
        }
        EXPECT_EQ(IsTransEnd(kind, s - 1), 0) << kind;
        EXPECT_EQ(IsTransEnd(kind, s), EndsAtS(kind) ? 1 : 0) << kind;
        EXPECT_EQ(IsTransEnd(kind, s + 1), 1) << kind;
    }
    // Kinds outside 0 .. 45 report no steps.
    EXPECT_EQ(GetTransStepCount(46), 0);
    EXPECT_EQ(GetTransStepCount(-1), 0);
}

TEST_F(TransTest, EveryKindEndsOnTimeAndSwapsTheScenes) {
    for (int kind = 0; kind < 46; ++kind) {
        int32_t shown = gScene.shownScene;
        // p >= S ends at the duration; p > S at duration x (S + 1) / S.
        uint32_t want =
            kind == 0 ? 0
            : EndsAtS(kind)
                ? 1000
                : uint32_t((1000ull * (kSteps[kind] + 1) + kSteps[kind] - 1) / kSteps[kind]);
        // want is ceil(1000 x (S + 1) / S) for the kinds that need p > S: kind 21, S = 18, gives
        // 19017 / 18 = 1056, so 1055 ms leaves it active and 1 ms more ends it; kind 0 ends on the
        // first update with no sleep.
        StartTrans(kind, 1000);
        if (want > 0) {
            PlatSleep(want - 1);
            UpdateTrans();
            EXPECT_EQ(gTrans.active, 1) << "kind " << kind;
            PlatSleep(1);
        }
        UpdateTrans();
        EXPECT_EQ(gTrans.active, 0) << "kind " << kind;
        // Ending swaps the shown scene, so it differs from its value before StartTrans.
        EXPECT_NE(gScene.shownScene, shown) << kind;
    }
}

TEST_F(TransTest, SkipRuleTurnsTheFirstStepIntoACrossFadeOrACut) {
    // Skip seen at the first update turns kind 12 into a 100 ms cross-fade.
    gMsg.skip = 1;
    StartTrans(12, 500);
    UpdateTrans();
    EXPECT_EQ(gTrans.kind, TRANS_CROSS_FADE);
    EXPECT_EQ(gTrans.duration, 100u);
    gMsg.skip = 0;

    // A cut while read-skipping also becomes the 100 ms cross-fade.
    gMsg.readSkip = 1;
    StartTrans(0, 0);
    UpdateTrans();
    EXPECT_EQ(gTrans.kind, TRANS_CROSS_FADE);
    EXPECT_EQ(gTrans.active, 1);
    gMsg.readSkip = 0;

    // Variable 996 makes it a cut that ends at once.
    gScriptVars.v[VAR_KEEP_MSG_WND] = 1;
    gSettings.EffectSkip = 1;
    StartTrans(7, 800);
    UpdateTrans();
    EXPECT_EQ(gTrans.kind, 0);
    EXPECT_EQ(gTrans.active, 0);

    // EffectSkip leaves a cut alone.
    gScriptVars.v[VAR_KEEP_MSG_WND] = 0;
    StartTrans(0, 0);
    UpdateTrans();
    EXPECT_EQ(gTrans.active, 0);

    // Once a step above 0 was computed, the rule no longer applies.
    gSettings.EffectSkip = 0;
    StartTrans(27, 1000);
    PlatSleep(100);
    UpdateTrans();
    EXPECT_GT(gTrans.progress, 0);
    gMsg.skip = 1;
    UpdateTrans();
    EXPECT_EQ(gTrans.kind, 27);
    gMsg.skip = 0;
}

TEST_F(TransTest, ZeroDurationNeverDivides) {
    // With duration 0 the step stays 0 instead of dividing, and the transition stays active.
    for (int kind : {1, 25, 27, 45}) {
        StartTrans(kind, 0);
        EXPECT_EQ(GetTransitionStep(255), 0);
        UpdateTrans(); // step 0 drawn, no end, no fault
        EXPECT_EQ(gTrans.active, 1);
    }
    gTrans = {};
}

TEST_F(TransTest, CrossFadePicturesMatchTheReferenceBlend) {
    struct Case {
        int kind;
        bool add;
    } cases[] = {{25, false}, {26, true}};
    for (const Case& c : cases) {
        StartTrans(c.kind, 1020);
        PlatSleep(400); // p = trunc(400 / 1020 x 255) = 100
        UpdateTrans();
        ASSERT_EQ(gTrans.progress, 100);
        RefImage want(800, 600);
        for (size_t i = 0; i < want.px.size(); ++i) {
            want.px[i] = RefMix(oldPic_.px[i], newPic_.px[i], 100, c.add);
        }
        EXPECT_TRUE(SameImage(want, ReadRef(SLOT_FRAME))) << c.kind;
        gTrans = {};
    }
}

TEST_F(TransTest, RuleAlphaMapNormalAndInverted) {
    std::vector<uint8_t> rule(800 * 600);
    // The rule cycles through all 256 byte values along each row, so the kind 42 frame below
    // exercises every alpha entry.
    for (size_t i = 0; i < rule.size(); ++i) {
        rule[i] = uint8_t(i % 256);
    }
    // Before a rule image is loaded the table is not built and the call returns 0.
    EXPECT_EQ(MakeRuleAlpha(10, 0), 0); // no rule image
    gRuleMask.bytes = AllocAligned8(rule.size());
    ASSERT_NE(gRuleMask.bytes, nullptr);
    memcpy(gRuleMask.bytes, rule.data(), rule.size());
    gRuleMask.loaded = 1;
    // Each case is threshold t, inverted flag, rule byte m and expected alpha: t - m, or t - (255
    // - m) when inverted, clamped to 0 .. 255; {300, 0, 200} gives 100 and {256, 1, 0} gives 1.
    struct Case {
        int t, inv;
        uint8_t m, a;
    } cases[] = {{0, 0, 0, 0},       {1, 0, 0, 1},   {1, 0, 1, 0},   {300, 0, 10, 255},
                 {300, 0, 200, 100}, {0, 1, 255, 0}, {1, 1, 255, 1}, {1, 1, 254, 0},
                 {511, 1, 0, 255},   {256, 1, 0, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(MakeRuleAlpha(c.t, c.inv), 1);
        EXPECT_EQ(gRuleAlpha[c.m], c.a) << c.t << " " << c.inv << " m " << int(c.m);
    }
    // Kind 42 half way: each pixel is the masked blend of its alpha byte.
    StartTrans(42, 1022);
    PlatSleep(511); // p = 255
    UpdateTrans();
    ASSERT_EQ(gTrans.progress, 255);
    RefImage want(800, 600);
    for (size_t i = 0; i < want.px.size(); ++i) {
        // At t = 255 the plain alpha 255 - byte never needs clamping.
        int a = 255 - rule[i];
        want.px[i] = RefMix(oldPic_.px[i], newPic_.px[i], MaskWeight(uint8_t(a)), false);
    }
    EXPECT_TRUE(SameImage(want, ReadRef(SLOT_FRAME)));
    FreeRuleMask();
    gTrans = {};
}

TEST_F(TransTest, KeptSpriteAnimationIsDrawnOverTheStepAndPendingFollowsTheLayers) {
    RefImage pic = Pattern(30, 30, 5);
    std::vector<uint8_t> mask(900, 255);
    // A 30 x 30 sprite with a full mask at (100, 100): screen (105, 107) is its pixel (5, 7),
    // which must show over the half-way cross-fade.
    SetSprite(0, pic, mask, 100, 100);
    gLayers[1].anmInUse = 1;
    gScene.transAnmPending[0] = 1;
    gScene.transAnmPending[1] = 1;
    StartTrans(25, 1000);
    PlatSleep(500);
    UpdateTrans();
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, 105, 107), pic.at(5, 7));
    // 1100 ms in all passes the 1000 ms end: pending flag 0 is cleared, flag 1 stays set with
    // layer 1's anmInUse, flag 2 stays 0.
    PlatSleep(600);
    UpdateTrans();
    EXPECT_EQ(gTrans.active, 0);
    EXPECT_EQ(gScene.transAnmPending[0], 0u);
    EXPECT_EQ(gScene.transAnmPending[1], 1u);
    EXPECT_EQ(gScene.transAnmPending[2], 0u);
}

} // namespace
