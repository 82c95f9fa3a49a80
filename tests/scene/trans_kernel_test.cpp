// Every transition kind drawn through the driver at its first, a middle and
// its last step, against an independent model of its picture (trans_model.h);
// the odd cases (partial bands, steps past the end, no old scene, the rule
// image's thresholds, rotation angles, a flat wave); the packed kernels
// against the plain ones at every depth; and surfaces with padded rows whose
// padding no kind touches.
#include "scene_fixture.h"
#include "trans_model.h"

#include "base/random.h"
#include "gfx/rotate.h"
#include "gfx/wave.h"
#include "kit/blend_ref.h"
#include "scene/trans_kernels.h"
#include "gfx/gfx_blocks.h"
#include "scene/scene_blocks.h"

namespace {

using namespace scenetest;
using transmodel::Model;
using transmodel::ModelInput;

constexpr int32_t kNoSlot = 6; // a slot no role uses: never holds a surface here
constexpr uint32_t kMsPerStep = 10;
constexpr uint32_t kSeed = 0x1234567;
constexpr uint8_t kSentinel = 0xA5;

int32_t LastStep(int kind) {
    int32_t s = GetTransStepCount(kind);
    return ((kind >= 1 && kind <= 20) || (kind >= 28 && kind <= 31)) ? s - 1 : s;
}

std::vector<uint8_t> RulePattern() {
    std::vector<uint8_t> rule(800 * 600);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            rule[size_t(y) * 800 + x] = uint8_t((x / 3 + y * 7) % 256);
        }
    }
    return rule;
}

class TransKernelTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        oldPic_ = RefImage(800, 600, 0); // black: every new pixel shows where it lands
        newPic_ = Pattern(800, 600, 22);
        prev_ = Pattern(800, 600, 57);
        rule_ = RulePattern();
    }
    void TearDown() override {
        FreeRuleMask();
        gTrans = {};
        SceneTest::TearDown();
    }
    void LoadRule() {
        FreeRuleMask();
        gRuleMask.bytes = AllocAligned8(rule_.size());
        ASSERT_NE(gRuleMask.bytes, nullptr);
        memcpy(gRuleMask.bytes, rule_.data(), rule_.size());
        gRuleMask.loaded = 1;
    }
    // Puts the pictures in place and draws step p of the kind through the
    // driver (one call, at p + 1/2 step of the duration).
    void DrawStep(int kind, int32_t p, const RefImage& oldPic, const RefImage& newPic) {
        PutRef(gScene.shownScene, oldPic);
        PutRef(gScene.backScene, newPic);
        PutRef(SLOT_FRAME, prev_);
        uint32_t duration = uint32_t(GetTransStepCount(kind)) * kMsPerStep;
        elapsed_ = uint32_t(p) * kMsPerStep + kMsPerStep / 2;
        duration_ = duration;
        SeedRandom(kSeed);
        StartTrans(kind, duration);
        PlatSleep(elapsed_);
        UpdateTrans();
        ASSERT_EQ(gTrans.progress, p) << "kind " << kind;
        ASSERT_EQ(gTrans.active, 1) << "kind " << kind;
    }
    RefImage Want(int kind, int32_t p, const RefImage& oldPic, const RefImage& newPic, bool rule) {
        ModelInput in;
        in.kind = kind;
        in.p = p;
        in.step255 = kit::TransStepRef(elapsed_, duration_, 255);
        in.oldPic = &oldPic;
        in.newPic = &newPic;
        in.prevFrame = &prev_;
        in.rule = rule ? &rule_ : nullptr;
        in.seed = kSeed;
        return Model(in);
    }
    RefImage oldPic_, newPic_, prev_;
    std::vector<uint8_t> rule_;
    uint32_t elapsed_ = 0, duration_ = 0;
};

TEST_F(TransKernelTest, FirstMiddleAndLastStepOfEveryKindMatchTheModel) {
    LoadRule();
    for (int kind = 1; kind < TRANS_KIND_COUNT; ++kind) {
        int32_t steps[3] = {0, GetTransStepCount(kind) / 2, LastStep(kind)};
        for (int32_t p : steps) {
            DrawStep(kind, p, oldPic_, newPic_);
            EXPECT_TRUE(SameImage(Want(kind, p, oldPic_, newPic_, true), ReadRef(SLOT_FRAME)))
                << "kind " << kind << " step " << p;
            gTrans = {};
        }
    }
}

// Steps the edge cases of the kinds name, and kinds that draw the old scene
// (rotations, pushes, sweeps) with a patterned old scene as well.
TEST_F(TransKernelTest, OddStepsMatchTheModel) {
    LoadRule();
    RefImage oldPattern = Pattern(800, 600, 91);
    struct Case {
        int kind, p;
        bool patternedOld;
    } cases[] = {
        {1, 15, false},  {2, 15, false},   {1, 8, false},   {2, 9, false},   {8, 1, false},
        {8, 2, false},   {8, 3, false},    {8, 5, false},   {8, 7, false},   {8, 9, false},
        {8, 11, false},  {8, 13, false},   {8, 15, false},  {9, 7, false},   {11, 38, false},
        {11, 39, false}, {12, 38, false},  {12, 40, false}, {14, 50, false}, {15, 60, false},
        {15, 61, false}, {17, 599, false}, {18, 0, false},  {20, 0, false},  {19, 795, false},
        {6, 1, true},    {10, 64, true},   {5, 1, true},    {22, 1, true},   {23, 255, true},
        {24, 0, true},   {24, 255, true},  {28, 300, true}, {29, 1, true},   {30, 799, true},
        {31, 400, true}, {32, 0, true},    {32, 45, true},  {32, 90, true},  {33, 90, true},
        {33, 1, true},   {34, 1, true},    {35, 31, true},  {36, 150, true}, {37, 200, true},
        {38, 90, true},  {39, 270, true},  {40, 180, true}, {41, 1, true},   {43, 127, true},
        {43, 128, true}, {21, 8, true},    {21, 18, true},  {17, 300, true}, {18, 300, true},
        {19, 400, true}, {20, 400, true},  {3, 9, true},    {16, 399, true}, {7, 299, true},
    };
    for (const Case& c : cases) {
        const RefImage& o = c.patternedOld ? oldPattern : oldPic_;
        DrawStep(c.kind, c.p, o, newPic_);
        EXPECT_TRUE(SameImage(Want(c.kind, c.p, o, newPic_, true), ReadRef(SLOT_FRAME)))
            << "kind " << c.kind << " step " << c.p;
        gTrans = {};
    }
}

// The push's trail blends the picture it drew itself in the frame before,
// whatever another drawing (a screen effect's flash, a screen's kept frame)
// put into the shared work slots in between.
TEST_F(TransKernelTest, PushTrailBlendsItsOwnPreviousPicture) {
    RefImage oldPattern = Pattern(800, 600, 91);
    PutRef(gScene.shownScene, oldPattern);
    PutRef(gScene.backScene, newPic_);
    PutRef(SLOT_FRAME, prev_);
    const uint32_t duration = 6000; // kind 28: 600 steps, 10 ms a step
    StartTrans(28, duration);
    PlatSleep(15);
    UpdateTrans();
    PlatSleep(15);
    UpdateTrans(); // the first step above 0 was drawn in the call before
    RefImage before = ReadRef(SLOT_FRAME);
    ASSERT_EQ(CreateSlot(SLOT_TEMP, 800, 600), 1);
    FillSlot(SLOT_TEMP, 0xFFFFFF);
    PlatSleep(15);
    UpdateTrans();
    ASSERT_EQ(gTrans.progress, 4);
    uint32_t elapsed = 45;
    RefImage pushed = transmodel::Push(newPic_, oldPattern, 4, true);
    RefImage want = transmodel::Fade(transmodel::Fade(pushed, before, 176), oldPattern,
                                     255 - kit::TransStepRef(elapsed, duration, 255));
    EXPECT_TRUE(SameImage(want, ReadRef(SLOT_FRAME)));
    gTrans = {};
}

TEST_F(TransKernelTest, RuleKindsWithoutARuleImageKeepTheFrame) {
    for (int kind : {23, 24, 34, 35}) {
        DrawStep(kind, 20, oldPic_, newPic_);
        EXPECT_TRUE(SameImage(prev_, ReadRef(SLOT_FRAME))) << "kind " << kind;
        gTrans = {};
    }
}

using Kernel = int (*)(int32_t, int32_t, int32_t, int32_t);
constexpr Kernel kKernels[21] = {
    nullptr,          DrawBlindsDown,       DrawBlindsUp,      DrawBlindsRight,  DrawBlindsLeft,
    DrawZoomOutNew,   DrawGrowSquares,      DrawInterlaceRows, DrawDither,       DrawSlantBlinds,
    DrawPinwheel,     DrawCascadeDown,      DrawCascadeUp,     DrawCascadeRight, DrawCascadeLeft,
    DrawCheckerFill,  DrawInterlaceColumns, DrawSoftSweepDown, DrawSoftSweepUp,  DrawSoftSweepRight,
    DrawSoftSweepLeft};

TEST_F(TransKernelTest, StepsPastTheEndDrawTheClampedPicture) {
    RefImage oldPattern = Pattern(800, 600, 91);
    PutRef(SLOT_SCENE_A, oldPattern);
    PutRef(SLOT_SCENE_B, newPic_);
    for (int kind = 1; kind <= 20; ++kind) {
        int32_t s = GetTransStepCount(kind);
        for (int32_t p : {s, s + 7, 100000}) {
            PutRef(SLOT_FRAME, prev_);
            EXPECT_EQ(kKernels[kind](SLOT_FRAME, SLOT_SCENE_B, SLOT_SCENE_A, p), 1) << kind;
            ModelInput in;
            in.kind = kind;
            in.p = p;
            in.oldPic = &oldPattern;
            in.newPic = &newPic_;
            in.prevFrame = &prev_;
            EXPECT_TRUE(SameImage(Model(in), ReadRef(SLOT_FRAME))) << "kind " << kind << " p " << p;
        }
    }
}

TEST_F(TransKernelTest, WithoutAnOldSceneTheRunsGoOverThePreviousFrame) {
    PutRef(SLOT_SCENE_B, newPic_);
    for (int kind : {1, 2, 3, 4, 7, 8, 9, 11, 12, 13, 14, 16}) {
        PutRef(SLOT_FRAME, prev_);
        EXPECT_EQ(kKernels[kind](SLOT_FRAME, SLOT_SCENE_B, kNoSlot, 9), 1) << kind;
        EXPECT_TRUE(SameImage(transmodel::Pick(prev_, newPic_, kind, 9), ReadRef(SLOT_FRAME)))
            << "kind " << kind;
    }
    // Kinds 6 and 10 need the old scene: nothing is drawn.
    for (int kind : {6, 10}) {
        PutRef(SLOT_FRAME, prev_);
        EXPECT_EQ(kKernels[kind](SLOT_FRAME, SLOT_SCENE_B, kNoSlot, 9), 0) << kind;
        EXPECT_TRUE(SameImage(prev_, ReadRef(SLOT_FRAME))) << "kind " << kind;
    }
    // No destination or no new scene: nothing drawn, result 0.
    for (int kind = 1; kind <= 20; ++kind) {
        EXPECT_EQ(kKernels[kind](kNoSlot, SLOT_SCENE_B, SLOT_SCENE_A, 5), 0) << kind;
        PutRef(SLOT_FRAME, prev_);
        EXPECT_EQ(kKernels[kind](SLOT_FRAME, kNoSlot, SLOT_SCENE_A, 5), 0) << kind;
        EXPECT_TRUE(SameImage(prev_, ReadRef(SLOT_FRAME))) << "kind " << kind;
    }
}

TEST_F(TransKernelTest, RotationAnglesAndFlatWave) {
    RefImage src = Pattern(800, 600, 33);
    PutRef(SLOT_SCENE_A, src);
    for (int angle : {0, 90, 180, 270, -30, 725}) {
        for (int wrap : {0, 1}) {
            ASSERT_EQ(RotateSurface(SLOT_FRAME, SLOT_SCENE_A, angle, wrap), 1);
            EXPECT_TRUE(SameImage(transmodel::Rotate(src, angle, wrap), ReadRef(SLOT_FRAME)))
                << "angle " << angle << " wrap " << wrap;
        }
    }
    ASSERT_EQ(RotateSurface(SLOT_FRAME, SLOT_SCENE_A, 0, 0), 1);
    EXPECT_TRUE(SameImage(src, ReadRef(SLOT_FRAME)));
    for (int vertical : {0, 1}) {
        ASSERT_EQ(WaveSurface(SLOT_FRAME, SLOT_SCENE_A, vertical, 0, 77), 1);
        EXPECT_TRUE(SameImage(src, ReadRef(SLOT_FRAME))) << vertical;
        // An amplitude of 300 over 800 columns never empties a row's source.
        ASSERT_EQ(WaveSurface(SLOT_FRAME, SLOT_SCENE_A, vertical, 300, 5), 1);
        EXPECT_TRUE(SameImage(transmodel::Wave(src, vertical, 300, 5), ReadRef(SLOT_FRAME)))
            << vertical;
    }
    EXPECT_EQ(RotateSurface(SLOT_FRAME, kNoSlot, 10, 0), 0);
    EXPECT_EQ(WaveSurface(SLOT_FRAME, kNoSlot, 0, 10, 0), 0);
}

TEST_F(TransKernelTest, MosaicBlocksAndPushEnds) {
    RefImage src = Pattern(800, 600, 44);
    PutRef(SLOT_SCENE_A, src);
    PutRef(SLOT_FRAME, prev_);
    // Step 8: 48-pixel blocks, 17 columns (the last 32 wide) by 13 rows (the last 24 high).
    ASSERT_EQ(DrawMosaic(SLOT_FRAME, SLOT_SCENE_A, SLOT_FRAME, 8), 1);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, 799, 599), src.at(768, 576));
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, 767, 575), src.at(720, 528));
    // Step 0 with the destination as its own step-0 picture keeps the frame.
    PutRef(SLOT_FRAME, prev_);
    ASSERT_EQ(DrawMosaic(SLOT_FRAME, SLOT_SCENE_A, SLOT_FRAME, 0), 1);
    EXPECT_TRUE(SameImage(prev_, ReadRef(SLOT_FRAME)));
    // A push by 0 shows b unchanged; by H (or W) all of a.
    PutRef(SLOT_SCENE_B, newPic_);
    ASSERT_EQ(DrawPushVertical(0, SLOT_FRAME, SLOT_SCENE_B, SLOT_SCENE_A), 1);
    EXPECT_TRUE(SameImage(src, ReadRef(SLOT_FRAME)));
    ASSERT_EQ(DrawPushVertical(600, SLOT_FRAME, SLOT_SCENE_B, SLOT_SCENE_A), 1);
    EXPECT_TRUE(SameImage(newPic_, ReadRef(SLOT_FRAME)));
    ASSERT_EQ(DrawPushHorizontal(800, SLOT_FRAME, SLOT_SCENE_B, SLOT_SCENE_A), 1);
    EXPECT_TRUE(SameImage(newPic_, ReadRef(SLOT_FRAME)));
}

// The raw bytes of a slot's pixels (the padding left out).
std::vector<uint8_t> SlotBytes(int32_t slot) {
    Surface* s = GetSlotSurface(slot);
    std::vector<uint8_t> out;
    size_t row = size_t(s->width) * SurfaceBytesPerPixel(s);
    for (int y = 0; y < s->height; ++y) {
        out.insert(out.end(), SurfacePixelAt(s, 0, y), SurfacePixelAt(s, 0, y) + row);
    }
    return out;
}

class TransDepthTest : public TransKernelTest {
  protected:
    void OpenAt(int depth) {
        ReleaseSceneState();
        gfxtest::OpenDisplay(depth);
        InitSceneState();
        ASSERT_EQ(CreateSceneSlots(), 1);
    }
};

TEST_F(TransDepthTest, PackedKernelsDrawWhatThePlainOnesDraw) {
    RefImage oldPattern = Pattern(800, 600, 91);
    for (int depth : {16, 24, 32}) {
        OpenAt(depth);
        LoadRule();
        for (int kind = 1; kind < TRANS_KIND_COUNT; ++kind) {
            for (int32_t p : {1, GetTransStepCount(kind) / 2 + 1, LastStep(kind)}) {
                std::vector<uint8_t> got[2];
                for (int packed : {0, 1}) {
                    gDisplay.mmx = uint32_t(packed);
                    DrawStep(kind, p, oldPattern, newPic_);
                    got[packed] = SlotBytes(SLOT_FRAME);
                    gTrans = {};
                }
                EXPECT_TRUE(got[0] == got[1])
                    << "depth " << depth << " kind " << kind << " p " << p;
            }
        }
        // Odd widths: the packed rows' last pixels go one by one.
        for (int w : {1, 3, 17, 33}) {
            ASSERT_EQ(CreateSlot(SLOT_FRAME, w, 5), 1);
            std::vector<uint8_t> got[2];
            for (int packed : {0, 1}) {
                gDisplay.mmx = uint32_t(packed);
                FillSlot(SLOT_FRAME, 0x123456);
                RulePlane rule{rule_.data(), 800, 600};
                DrawRuleCut(&rule, SLOT_FRAME, gScene.backScene, gScene.shownScene, 100, 0);
                DrawDither(SLOT_FRAME, gScene.backScene, kNoSlot, 7);
                got[packed] = SlotBytes(SLOT_FRAME);
            }
            EXPECT_TRUE(got[0] == got[1]) << "depth " << depth << " width " << w;
        }
    }
}

// Fills the bytes of a surface that are no pixel (row padding and the spare
// bytes after the last row) with the sentinel.
void MarkPadding(int32_t slot) {
    Surface* s = GetSlotSurface(slot);
    size_t row = size_t(s->width) * SurfaceBytesPerPixel(s);
    for (int y = 0; y < s->height; ++y) {
        memset(SurfacePixelAt(s, 0, y) + row, kSentinel, size_t(s->pitch) - row);
    }
    memset(s->pixels + size_t(s->pitch) * s->height, kSentinel, 16);
}

bool PaddingKept(int32_t slot) {
    Surface* s = GetSlotSurface(slot);
    size_t row = size_t(s->width) * SurfaceBytesPerPixel(s);
    for (int y = 0; y < s->height; ++y) {
        for (size_t i = row; i < size_t(s->pitch); ++i) {
            if (SurfacePixelAt(s, 0, y)[i] != kSentinel) {
                return false;
            }
        }
    }
    for (int i = 0; i < 16; ++i) {
        if (s->pixels[size_t(s->pitch) * s->height + i] != kSentinel) {
            return false;
        }
    }
    return true;
}

TEST_F(TransDepthTest, NoKindTouchesTheRowPaddingOfItsSurfaces) {
    struct Sizes {
        int fw, fh, sw, sh;
    } sizes[] = {{797, 597, 797, 597}, {800, 600, 613, 411}, {613, 411, 800, 600}};
    for (int depth : {16, 24, 32}) {
        OpenAt(depth);
        LoadRule();
        for (const Sizes& z : sizes) {
            for (int kind = 1; kind < TRANS_KIND_COUNT; ++kind) {
                for (int32_t p : {0, GetTransStepCount(kind) / 2, LastStep(kind)}) {
                    PutRef(gScene.shownScene, Pattern(z.sw, z.sh, 3));
                    PutRef(gScene.backScene, Pattern(z.sw, z.sh, 4));
                    PutRef(SLOT_FRAME, Pattern(z.fw, z.fh, 5));
                    for (int32_t slot : {SLOT_FRAME, gScene.shownScene, gScene.backScene}) {
                        MarkPadding(slot);
                    }
                    StartTrans(kind, uint32_t(GetTransStepCount(kind)) * kMsPerStep);
                    PlatSleep(uint32_t(p) * kMsPerStep + kMsPerStep / 2);
                    UpdateTrans();
                    for (int32_t slot : {SLOT_FRAME, gScene.shownScene, gScene.backScene}) {
                        EXPECT_TRUE(PaddingKept(slot))
                            << "depth " << depth << " kind " << kind << " p " << p << " slot "
                            << slot << " frame " << z.fw << "x" << z.fh;
                    }
                    gTrans = {};
                }
            }
        }
    }
}

} // namespace
