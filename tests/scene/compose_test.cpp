// The scene composition against a reference made of plain copies and the
// documented blend formula, the sprite order, the move fade and the zoom
// rectangles.
#include "scene_fixture.h"

#include "gfx/gradient.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "kit/anm.h"
#include "kit/arc.h"
#include "kit/draw.h"

namespace {

using namespace scenetest;

TEST_F(SceneTest, BackgroundOnlyAndHiddenBackground) {
    RefImage bg = Pattern(800, 600, 1);
    SetBackground(bg);
    ComposeScene(0);
    EXPECT_TRUE(SameImage(bg, ReadRef(gScene.backScene)));
    SwapScenes();
    EXPECT_EQ(gScene.shownScene, SLOT_SCENE_B);
    EXPECT_EQ(gScene.backScene, SLOT_SCENE_A);

    gLayers[0].shown = 0;
    ComposeScene(0);
    EXPECT_TRUE(SameImage(RefImage(800, 600, 0), ReadRef(gScene.backScene)));
}

// The thumbnail's white-out mask is laid out like the background picture:
// one of its size whitens the picture through it, one of another size counts
// as missing and leaves the background as it is.
TEST_F(SceneTest, ThumbnailWhiteOutOnlyThroughAMaskOfThePicturesSize) {
    RefImage bg = Pattern(800, 600, 5);
    SetBackground(bg);
    snprintf(gLayers[0].name, sizeof gLayers[0].name, "BG");
    struct Case {
        uint32_t w, h;
        int whitens;
    } cases[] = {{800, 600, 1}, {800, 300, 0}, {799, 600, 0}, {800, 601, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // Full white-out on the left half, none on the right.
        kit::QipImageSource mos =
            kit::DrawMask(c.w, c.h, [](uint32_t i, uint32_t) { return i < 400 ? 255u : 0u; });
        kit::ArcTypeSource type{"mos", {{"BG", kit::BuildMos(mos)}}};
        ASSERT_EQ(kit::WriteFileBytes(dir_ / "CHIP.ARC", kit::BuildArc({type})), 1);
        ComposeScene(1);
        RefImage got = ReadRef(gScene.backScene);
        EXPECT_EQ(got.at(10, 10), c.whitens ? 0xFFFFFFu : bg.at(10, 10));
        EXPECT_EQ(got.at(790, 590), bg.at(790, 590));
    }
}

TEST_F(SceneTest, ThreeSpritesMaskedAndAdditiveInOrder) {
    RefImage bg = Pattern(800, 600, 2);
    SetBackground(bg);
    RefImage want = bg;
    struct Case {
        int w, h, x, y;
        bool add;
    } cases[3] = {{120, 90, 100, 50, false}, {80, 140, 160, 90, true}, {200, 60, 700, 560, false}};
    for (int s = 0; s < 3; ++s) {
        RefImage pic = Pattern(cases[s].w, cases[s].h, 10 + s);
        std::vector<uint8_t> mask = MaskPattern(cases[s].w, cases[s].h, s);
        SetSprite(s, pic, mask, cases[s].x, cases[s].y);
        gLayers[s + 1].additive = cases[s].add;
        RefSprite(&want, pic, mask, cases[s].x, cases[s].y, cases[s].add);
    }
    ComposeScene(0);
    EXPECT_TRUE(SameImage(want, ReadRef(gScene.backScene)));
    // The masks are unchanged by the composition.
    EXPECT_EQ(gLayers[1].mask[0], 0);
}

// A sprite is blended from its picture directly when the copy into its
// composition slot would be exact; otherwise through that slot. Both give the
// reference: a picture wider than its shown part (the slot as wide as the
// part), and a sprite composed plain and then zoomed (the zoom reads the
// composition slot, which must then hold the picture).
TEST_F(SceneTest, SpritesFromThePictureOrThroughTheCompositionSlotMatchTheReference) {
    RefImage bg = Pattern(800, 600, 12);
    SetBackground(bg);
    RefImage wide = Pattern(100, 50, 13);
    RefImage shown(60, 50, 0);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 60; ++x) {
            shown.at(x, y) = wide.at(x, y);
        }
    }
    std::vector<uint8_t> mask = MaskPattern(60, 50, 2);
    SetSprite(0, wide, mask, 30, 40);
    ASSERT_EQ(CreateSlot(SLOT_LAYER_COMPOSE + 1, 60, 50), 1);
    gLayers[1].src = {0, 0, 60, 50};
    gLayers[1].dst = {30, 40, 90, 90};
    RefImage want = bg;
    RefSprite(&want, shown, mask, 30, 40, false);
    ComposeScene(0);
    EXPECT_TRUE(SameImage(want, ReadRef(gScene.backScene)));

    // Plain first (the composition slot left as it was), then zoomed 1:1.
    RefImage pic = Pattern(40, 30, 14);
    std::vector<uint8_t> opaque(40 * 30, 255);
    SetSprite(0, pic, opaque, 200, 100);
    FillSlot(SLOT_LAYER_COMPOSE + 1, 0x123456);
    ComposeScene(0);
    want = bg;
    RefSprite(&want, pic, opaque, 200, 100, false);
    EXPECT_TRUE(SameImage(want, ReadRef(gScene.backScene)));
    CalcSpriteZoom(0, 1.0);
    gLayers[1].zoomOn = 1;
    gLayers[1].zoomDirty = 1;
    ComposeScene(0);
    EXPECT_TRUE(SameImage(want, ReadRef(gScene.backScene)));
}

TEST_F(SceneTest, InversionCoversTheWholeScene) {
    RefImage bg = Pattern(800, 600, 3);
    SetBackground(bg);
    RefImage pic = Pattern(50, 40, 4);
    std::vector<uint8_t> mask(50 * 40, 255);
    SetSprite(0, pic, mask, 10, 10);
    gScriptVars.v[VAR_NEGATIVE] = 1;
    ComposeScene(0);
    RefImage want = bg;
    RefSprite(&want, pic, mask, 10, 10, false);
    for (uint32_t& p : want.px) {
        p ^= 0xFFFFFF;
    }
    EXPECT_TRUE(SameImage(want, ReadRef(gScene.backScene)));
}

TEST_F(SceneTest, SpriteOrderFollowsZoomWithTheExchangeRule) {
    struct Case {
        double z[3];
        int order[3];
    } cases[] = {
        {{1, 1, 1}, {0, 1, 2}},   {{1, 1, 0.5}, {2, 1, 0}}, {{2, 1, 1}, {1, 2, 0}},
        {{0.5, 1, 2}, {0, 1, 2}}, {{3, 2, 1}, {2, 1, 0}},   {{1, 0.5, 1}, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        for (int s = 0; s < 3; ++s) {
            gLayers[s + 1].zoom = c.z[s];
        }
        int order[3];
        GetSpriteOrder(order);
        EXPECT_EQ(order[0], c.order[0]) << c.z[0] << " " << c.z[1] << " " << c.z[2];
        EXPECT_EQ(order[1], c.order[1]);
        EXPECT_EQ(order[2], c.order[2]);
    }
}

TEST_F(SceneTest, MoveFadeAlphaOverTheMove) {
    gScene.movesRunning = 1;
    gScene.moveStart = 1000;
    gLayers[1].moving = 1;
    gLayers[1].moveMs = 1000;
    struct Case {
        int fade;
        uint32_t t;
        int32_t a;
    } cases[] = {{1, 0, 0},     {1, 211, 0},    {1, 212, 1},  {1, 908, 254},
                 {1, 909, 255}, {1, 5000, 255}, {-1, 0, 255}, {-1, 699, 1},
                 {-1, 700, 0},  {-1, 999, 0},   {0, 500, -1}};
    for (const Case& c : cases) {
        gLayers[1].fade = c.fade;
        EXPECT_EQ(CalcMoveFadeAlpha(1, 1000 + c.t), c.a) << c.fade << " at " << c.t;
    }
    // No fade once the move is over, nor for a move too short to fade.
    gLayers[1].fade = 1;
    gLayers[1].moving = 0;
    EXPECT_EQ(CalcMoveFadeAlpha(1, 1500), -1);
    gLayers[1].moving = 1;
    gLayers[1].moveMs = 1;
    EXPECT_EQ(CalcMoveFadeAlpha(1, 1000), -1);
    EXPECT_EQ(CalcMoveFadeAlpha(7, 1000), -1);
}

TEST_F(SceneTest, FadedSpriteIsDrawnThroughTheDarkenedMaskWhichIsRestored) {
    RefImage bg = Pattern(800, 600, 5);
    SetBackground(bg);
    RefImage pic = Pattern(64, 32, 6);
    std::vector<uint8_t> mask = MaskPattern(64, 32, 1);
    SetSprite(0, pic, mask, 300, 200);
    gLayers[1].moving = 1;
    gLayers[1].moveMs = 1000;
    gLayers[1].fade = 1;
    gLayers[1].from = gLayers[1].dst;
    gScene.movesRunning = 1;
    gScene.moveStart = PlatGetTime() - 500; // a = trunc(500 / 700 x 255) - 76 = 106
    ComposeScene(0);
    std::vector<uint8_t> dim = mask;
    for (uint8_t& m : dim) {
        m = uint8_t((m * 106) >> 8);
    }
    RefImage want = bg;
    RefSprite(&want, pic, dim, 300, 200, false);
    EXPECT_TRUE(SameImage(want, ReadRef(gScene.backScene)));
    EXPECT_EQ(0, memcmp(gLayers[1].mask, mask.data(), mask.size()));
}

TEST_F(SceneTest, ZoomedSpriteOffScreenIsNotDrawnAndAPartlyVisibleOneIsCut) {
    RefImage bg = Pattern(800, 600, 7);
    SetBackground(bg);
    RefImage pic = Pattern(100, 100, 8);
    SetSprite(0, pic, std::vector<uint8_t>(100 * 100, 255), 760, 100);
    // About its own centre, 2x: D = {710, 50, 910, 250}, cut at 800.
    CalcSpriteZoom(0, 2.0);
    EXPECT_EQ(gLayers[1].zoomable, 1u);
    EXPECT_EQ(gLayers[1].zoomDst.left, 710);
    EXPECT_EQ(gLayers[1].zoomDst.right, 800);
    EXPECT_EQ(gLayers[1].zoomSrc.left, 0);
    EXPECT_EQ(gLayers[1].zoomSrc.right, 45); // 100 - trunc(110 / 200 x 100)
    gLayers[1].zoom = 2.0;
    gLayers[1].zoomOn = 1;
    gLayers[1].zoomDirty = 1;
    ComposeScene(0);
    // Inside the zoomed area the sprite covers the background.
    EXPECT_NE(gfxtest::PixelRgb(gScene.backScene, 790, 240), bg.at(790, 240));
    EXPECT_EQ(gfxtest::PixelRgb(gScene.backScene, 700, 240), bg.at(700, 240));

    // Moved far off the screen: no rectangle, nothing drawn.
    gLayers[1].dst = {5000, 5000, 5100, 5100};
    CalcSpriteZoom(0, 2.0);
    EXPECT_EQ(gLayers[1].zoomable, 0u);
    ComposeScene(0);
    EXPECT_TRUE(SameImage(bg, ReadRef(gScene.backScene)));
}

TEST_F(SceneTest, ZoomFactorsOfZeroOrBelowNeverDivide) {
    RefImage bg = Pattern(800, 600, 9);
    SetBackground(bg);
    SetSprite(0, Pattern(40, 40, 1), std::vector<uint8_t>(1600, 255), 10, 10);
    for (double f : {0.0, -1.0, -0.5, 1e-9}) {
        CalcBgZoom(f, 400, 300);
        EXPECT_EQ(gLayers[0].zoomable, 0u) << f;
        gLayers[1].zoomable = 1;
        CalcSpriteZoom(0, f);
        gLayers[1].zoomOn = 1;
        gLayers[1].zoomDirty = 1;
        ComposeScene(0); // nothing to draw zoomed, no fault
    }
    CalcSpriteZoom(5, 2.0); // not a sprite: ignored
    CalcSpriteZoom(-1, 2.0);
}

TEST_F(SceneTest, BackgroundZoomScalesTheWindowAboutItsCentre) {
    RefImage bg = Pattern(800, 600, 11);
    SetBackground(bg);
    CalcBgZoom(2.0, 400, 300);
    EXPECT_EQ(gLayers[0].zoomable, 1u);
    SlotRect want = {200, 150, 600, 450};
    EXPECT_FALSE(RectsDiffer(gLayers[0].zoomSrc, want));
    // A centre near the corner is clamped into the picture.
    CalcBgZoom(2.0, 50, 20);
    SlotRect corner = {0, 0, 400, 300};
    EXPECT_FALSE(RectsDiffer(gLayers[0].zoomSrc, corner));
    CalcBgZoom(2.0, 790, 590);
    SlotRect far = {400, 300, 800, 600};
    EXPECT_FALSE(RectsDiffer(gLayers[0].zoomSrc, far));

    gLayers[0].zoom = 2.0;
    gLayers[0].zoomOn = 1;
    gLayers[0].zoomDirty = 1;
    ComposeScene(0);
    // Block sampling of 2x: pixel (0, 0) of the scene is picture pixel (400, 300).
    EXPECT_EQ(gfxtest::PixelRgb(gScene.backScene, 0, 0), bg.at(400, 300));
    EXPECT_EQ(gLayers[0].zoomDirty, 0u);
}

TEST_F(SceneTest, ZoomAnimationMovesTheCentreAndEndsAtOne) {
    SetBackground(Pattern(800, 600, 12));
    gScene.bgZoomTarget = {600, 300};
    gLayers[0].zoomAnim = 1;
    gLayers[0].zoomFrom = 1.0;
    gLayers[0].zoomTo = 2.0;
    gLayers[0].zoomMs = 1000;
    gScene.zoomAnimsRunning = 1;
    gScene.zoomStart = PlatGetTime();
    PlatSleep(500);
    UpdateLayerZoom();
    EXPECT_DOUBLE_EQ(gLayers[0].zoom, 1.5);
    EXPECT_EQ(gScene.bgZoomCentre.x, 500);
    PlatSleep(600);
    UpdateLayerZoom();
    EXPECT_DOUBLE_EQ(gLayers[0].zoom, 2.0);
    EXPECT_EQ(gScene.bgZoomCentre.x, 600);
    EXPECT_EQ(gScene.zoomAnimsRunning, 0);
    EXPECT_EQ(gLayers[0].zoomOn, 1u);

    // Back to 1.0: zoom off, centre reset.
    gLayers[0].zoomAnim = 1;
    gLayers[0].zoomFrom = 2.0;
    gLayers[0].zoomTo = 1.0;
    gScene.zoomAnimsRunning = 1;
    gScene.zoomStart = PlatGetTime();
    PlatSleep(1000);
    UpdateLayerZoom();
    EXPECT_EQ(gLayers[0].zoomOn, 0u);
    EXPECT_EQ(gScene.bgZoomCentre.x, 400);
    EXPECT_EQ(gScene.bgZoomCentre.y, 300);
}

TEST_F(SceneTest, TimedMoveEndsExactlyAtItsDistance) {
    RefImage pic = Pattern(20, 20, 1);
    SetSprite(1, pic, std::vector<uint8_t>(400, 255), 100, 100);
    LayerRecord& rec = gLayers[2];
    rec.moving = 1;
    rec.dx = 300;
    rec.dy = -50;
    rec.moveMs = 1000;
    rec.from = rec.dst;
    gScene.movesRunning = 1;
    gScene.moveStart = PlatGetTime();
    PlatSleep(250);
    UpdateLayerMoves();
    EXPECT_EQ(rec.dst.left, 175);
    EXPECT_EQ(rec.dst.top, 88); // 100 + trunc(-12.5)
    EXPECT_EQ(gScene.movesRunning, 1);
    PlatSleep(2000);
    UpdateLayerMoves();
    EXPECT_EQ(rec.dst.left, 400);
    EXPECT_EQ(rec.dst.bottom, 70);
    EXPECT_EQ(rec.moving, 0u);
    EXPECT_EQ(gScene.movesRunning, 0);
}

TEST_F(SceneTest, MaskFadeRestoresAndRefusesBadRectangles) {
    std::vector<uint8_t> mask(16, 200);
    {
        MaskFade f(128, mask.data(), 4, 4, {1, 1, 3, 3});
        EXPECT_EQ(mask[5], 100);
        EXPECT_EQ(mask[0], 200);
    }
    EXPECT_EQ(mask, std::vector<uint8_t>(16, 200));
    {
        MaskFade outside(0, mask.data(), 4, 4, {2, 2, 6, 6});
        MaskFade none(0, nullptr, 4, 4, {0, 0, 4, 4});
        EXPECT_EQ(mask, std::vector<uint8_t>(16, 200));
    }
}

} // namespace
