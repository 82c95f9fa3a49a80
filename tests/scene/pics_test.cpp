// The screen effects, the HUD and TV frame, the overlay picture and the
// small screen, frame by frame against a model written here from their
// geometry (the stretch and wave models of trans_model.h, the blend formula of
// scene_fixture.h) and the kit's pictures.
#include "trans_model.h"

#include "kit/pics_images.h"
#include "kit/ui_images.h"
#include "scene/hud.h"
#include "scene/overlay.h"
#include "scene/screenfx.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"

namespace {

using scenetest::MaskWeight;
using scenetest::PutRef;
using scenetest::ReadRef;
using scenetest::RefImage;
using scenetest::RefMix;
using scenetest::SameImage;

// A kit picture as 0xRRGGBB values.
RefImage FromQip(const kit::QipImageSource& img) {
    // Turns a kit picture of three byte planes, each of width x height bytes, into 0xRRGGBB
    // values; the model images compare against these.
    RefImage out(int(img.width), int(img.height));
    size_t n = size_t(img.width) * img.height;
    for (size_t k = 0; k < n; ++k) {
        // The plane at 2n goes to bits 16..23, the one at n to bits 8..15 and the first plane to
        // the low byte. In a 2 x 2 picture (n = 4), the top-left pixel takes bytes 8, 4 and 0.
        out.px[k] = uint32_t(img.pixels[2 * n + k]) << 16 | uint32_t(img.pixels[n + k]) << 8 |
                    img.pixels[k];
    }
    return out;
}

// The w x h piece of pic at (sx, sy) blended through mask (laid out like
// pic) into frame at (x, y), clipped to the frame.
void RefPiece(RefImage* frame, const RefImage& pic, const std::vector<uint8_t>& mask, int sx,
              int sy, int w, int h, int x, int y) {
    // Positions in pic and mask always follow (sx + i, sy + j), so a piece that hangs off the
    // frame keeps its alignment. Only the pixels that land outside the frame are dropped.
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            int dx = x + i, dy = y + j;
            if (dx < 0 || dy < 0 || dx >= frame->w || dy >= frame->h) {
                continue;
            }
            // The mask is read with pic.w as its row stride, so it must have exactly the picture's
            // layout. MaskWeight turns its byte into the weight RefMix blends with.
            uint32_t m = MaskWeight(mask[size_t(sy + j) * pic.w + sx + i]);
            frame->at(dx, dy) = RefMix(frame->at(dx, dy), pic.at(sx + i, sy + j), m, false);
        }
    }
}

// Every test here starts with the kit's chip archive written into dir_, an 800 x 600 frame slot
// and frame_, the pattern with seed 3, as the picture the effects work on.
class PicsTest : public scenetest::SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_EQ(kit::WriteResidentChipArc(dir_ / "CHIP.ARC", kit::PicsChipEntries()), 1);
        ASSERT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
        // The effects draw into the slot in place, so each check first puts this copy back with
        // ResetFrame and then compares the result against a model built from the same copy.
        frame_ = scenetest::Pattern(800, 600, 3);
    }
    void TearDown() override {
        // Runs after every test, including those that never loaded the sheets, and before the
        // scene's own teardown.
        FreeHudSheets();
        SceneTest::TearDown();
    }
    // Puts the test picture into the frame.
    void ResetFrame() { PutRef(SLOT_FRAME, frame_); }

    RefImage frame_;
};

// The jolt's offsets, by phase, as the effect is specified.
const int kJoltX[12] = {-2, -4, -1, 2, 4, 1, 2, 4, 1, -2, -4, -1};
// For phases 0..5 the vertical offsets equal the horizontal ones; for phases 6..11 they are the
// horizontal ones negated.
const int kJoltY[12] = {-2, -4, -1, 2, 4, 1, -2, -4, -1, 2, 4, 1};

// The table's offset is multiplied by strength + 1, and the frame becomes the matching part of the
// picture stretched back to 800 x 600. Phase 1 at strength 2 gives (-12, -12), so the source is
// (0, 0)-(788, 588). Phase 4 at strength 0 gives (4, 4), so the source is (4, 4)-(800, 600).
RefImage Jolt(const RefImage& pic, int phase, int strength) {
    int ox = kJoltX[phase] * (strength + 1), oy = kJoltY[phase] * (strength + 1);
    return transmodel::Stretch(pic, std::max(ox, 0), std::max(oy, 0), std::min(800 + ox, 800),
                               std::min(600 + oy, 600), 800, 600);
}

TEST_F(PicsTest, AJoltShowsItsTableOnceAndEnds) {
    struct Case {
        int frames, strength;
        // With count 1 the table is shown once. Each call advances the phase by the frame count n,
        // so n 5 shows phases 0, 5 and 10, and the next step, 15, is past the table's 12 entries
        // and ends the jolt.
        std::vector<int> phases; // the table entry each frame shows
    } cases[] = {
        {1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {5, 0, {0, 5, 10}},
        {1, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, // up to 12 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.frames << " strength " << c.strength);
        StartShake(SHAKE_JOLT, 1, c.strength);
        for (size_t f = 0; f < c.phases.size(); ++f) {
            SCOPED_TRACE(f);
            ASSERT_EQ(gShake.type, SHAKE_JOLT);
            ResetFrame();
            // The return value is 1 when an effect drew into the frame and 0 when none ran, as the
            // checks after the jolt ends show.
            EXPECT_EQ(ApplyScreenEffect(c.frames), 1);
            EXPECT_TRUE(SameImage(Jolt(frame_, c.phases[f], c.strength), ReadRef(SLOT_FRAME)));
        }
        EXPECT_EQ(gShake.type, SHAKE_OFF);
        EXPECT_EQ(gShake.count, 0);
        // Nothing runs: the frame stays as it is.
        ResetFrame();
        EXPECT_EQ(ApplyScreenEffect(c.frames), 0);
        EXPECT_TRUE(SameImage(frame_, ReadRef(SLOT_FRAME)));
    }
    // An endless jolt (count 0) goes round its table and on.
    StartShake(SHAKE_JOLT, 0, 0);
    // With count 0 the phase wraps: 30 steps of 1 around a 12-entry table leave it at 30 mod 12 =
    // 6.
    for (int f = 0; f < 30; ++f) {
        ApplyScreenEffect(1);
    }
    EXPECT_EQ(gShake.type, SHAKE_JOLT);
    EXPECT_EQ(gShake.phase, 6);
}

TEST_F(PicsTest, AFlashPulsesBetweenZeroAndItsPeak) {
    struct Case {
        int step, peak, additive;
        uint32_t colour; // COLORREF
        std::vector<int> alphas;
    } cases[] = {
        {16, 128, 0, 0x00336699, {0,   0,  16, 32, 48, 64, 80, 96, 112, 128,
                                  112, 96, 80, 64, 48, 32, 16, 0,  16,  32}},
        // A step that does not divide the peak stops at both ends.
        {50, 120, 1, 0x00204060, {0, 0, 50, 100, 120, 70, 20, 0, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        StartFlash(c.step, uint8_t(c.peak), c.additive, c.colour, 1);
        // A COLORREF holds red in its low byte. Swapping the outer bytes turns 0x00336699 into
        // 0x996633 for the model.
        uint32_t rgb = (c.colour & 0xFF) << 16 | (c.colour & 0xFF00) | (c.colour >> 16 & 0xFF);
        RefImage solid(800, 600, rgb);
        for (size_t f = 0; f < c.alphas.size(); ++f) {
            SCOPED_TRACE(f);
            ResetFrame();
            ApplyScreenEffect(1 + int(f % 3)); // the flash steps once a frame whatever n is
            EXPECT_TRUE(SameImage(transmodel::Fade(frame_, solid, c.alphas[f], c.additive != 0),
                                  ReadRef(SLOT_FRAME)));
        }
        StopFlash();
    }
    // Set up while effects are skipped: the record is kept, nothing is drawn.
    StartFlash(16, 128, 0, 0xFF, 0);
    EXPECT_EQ(gFlash.on, 0u);
    EXPECT_EQ(gFlash.step, 16);
    ResetFrame();
    EXPECT_EQ(ApplyScreenEffect(1), 0);
    EXPECT_TRUE(SameImage(frame_, ReadRef(SLOT_FRAME)));
}

TEST_F(PicsTest, AWaveGrowsRunsAndDiesOut) {
    StartShake(SHAKE_WAVE_ROWS, 2, 40);
    // With count 2 the amplitude grows by 8 each frame up to the strength of 40 and then holds.
    // Each call of n 1 advances the phase by 4, which is the model's 4 * f.
    const int amps[] = {8, 16, 24, 32, 40, 40};
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        ResetFrame();
        ApplyScreenEffect(1);
        EXPECT_TRUE(
            SameImage(transmodel::Wave(frame_, false, amps[f], 4 * f), ReadRef(SLOT_FRAME)));
    }
    for (int f = 6; f < 300; ++f) {
        ApplyScreenEffect(1);
    }
    // 300 calls at 4 a call give phase 1200. Count 0 means the wave has begun to die out: the
    // amplitude then falls by 8 a frame, from 32 to 0, and the wave switches off.
    EXPECT_EQ(gShake.phase, 1200);
    EXPECT_EQ(gShake.count, 0);
    const int dying[] = {32, 24, 16, 8, 0};
    for (int f = 0; f < 5; ++f) {
        SCOPED_TRACE(300 + f);
        ASSERT_EQ(gShake.type, SHAKE_WAVE_ROWS);
        ResetFrame();
        ApplyScreenEffect(1);
        EXPECT_TRUE(SameImage(transmodel::Wave(frame_, false, dying[f], 1200 + 4 * f),
                              ReadRef(SLOT_FRAME)));
    }
    EXPECT_EQ(gShake.type, SHAKE_OFF);
    // Columns for the vertical wave.
    StartShake(SHAKE_WAVE_COLS, -1, 16);
    ResetFrame();
    ApplyScreenEffect(2);
    EXPECT_TRUE(SameImage(transmodel::Wave(frame_, true, 16, 0), ReadRef(SLOT_FRAME)));
    EXPECT_EQ(gShake.phase, 8);
}

TEST_F(PicsTest, ANegativeFlashAlternatesAndEnds) {
    RefImage inverted = frame_;
    for (uint32_t& p : inverted.px) {
        p ^= 0xFFFFFF;
    }
    // Count 3 gives three runs of four frames: inverted, plain, then inverted again (f / 4 even).
    // After the twelfth frame the effect is off.
    StartShake(SHAKE_NEGATIVE, 3, 0);
    for (int f = 0; f < 12; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(gShake.type, SHAKE_NEGATIVE);
        ResetFrame();
        ApplyScreenEffect(1);
        bool inv = (f / 4) % 2 == 0;
        EXPECT_TRUE(SameImage(inv ? inverted : frame_, ReadRef(SLOT_FRAME)));
    }
    EXPECT_EQ(gShake.type, SHAKE_OFF);
    // With count 0 it alternates for ever.
    StartShake(SHAKE_NEGATIVE, 0, 0);
    int inv = 0;
    for (int f = 0; f < 40; ++f) {
        ResetFrame();
        ApplyScreenEffect(1);
        // The XOR with 0xFFFFFF changes every pixel, so a single pixel is enough to tell an
        // inverted frame from a plain one. An endless run over 40 frames is inverted in exactly
        // half of them.
        inv += ReadRef(SLOT_FRAME).at(5, 5) == inverted.at(5, 5);
    }
    EXPECT_EQ(gShake.type, SHAKE_NEGATIVE);
    EXPECT_EQ(inv, 20);
}

// The HUD as specified, drawn over the frame from the kit's sheet.
RefImage ModelHud(const RefImage& frame, const int16_t* v /* 982..994 */, int tvFrame) {
    RefImage out = frame;
    RefImage sheet = FromQip(kit::HudSheetImage());
    std::vector<uint8_t> mask = kit::HudSheetMask().pixels;
    auto piece = [&](int sx, int sy, int w, int h, int x, int y) {
        RefPiece(&out, sheet, mask, sx, sy, w, h, x, y);
    };
    // v[0] is variable 982, the HUD mode, and only modes 1..8 draw the panel. v[1], variable 983,
    // is reduced to 0 or 1 and picks between neighbouring cells of the sheet.
    int mode = v[0], k = v[1] != 0;
    if (mode >= 1 && mode <= 8) {
        piece(0, 0, 116, 96, 32, 40);
        piece(0, 96, 192, 76, 576, 340);
        // The mode picks one of the 33-pixel-wide cells in the sheet row at 172, so mode 3 takes
        // the cell at x 66.
        piece(33 * mode - 33, 172, 33, 18, 60, 45);
        piece(22 * k, 190, 22, 17, 96, 45);
        piece(124, 52 + 32 * k, 32, 4, 40, 92 + 32 * k);
        for (int i = 0; i < 2; ++i) {
            // Gauges are clamped to 0..4 for drawing only and pick a 21-pixel cell, so gauge 2
            // takes x 42. The written-back value the test expects comes from the code under test,
            // not from this model.
            int g = std::clamp<int>(v[2 + i], 0, 4);
            piece(21 * g, 207, 21, 25, 107, 71 + 34 * i);
        }
        const int rows[3] = {107, 127, 147}, maxes[3] = {2, 3, 2};
        for (int i = 0; i < 3; ++i) {
            int c = v[4 + i];
            // Counters outside 1..max draw nothing. A valid count c draws c cells of 20 pixels in
            // a single piece, so counter 2 at 3 draws a piece 60 pixels wide.
            if (c >= 1 && c <= maxes[i]) {
                piece(227, rows[i], 20 * c, 14, 611, 351 + 20 * i);
            }
        }
        if (v[7] != 0) {
            piece(356, 128, 16, 12, 740, 372);
        }
        if (v[8] != 0) {
            piece(328, 104, 16, 12, 712, 348);
        }
        if (v[9] != 0) {
            piece(300, 128, 16, 12, 684, 372);
        }
    }
    // The banner draws whatever the mode is, including 0 and 9. Value 1 takes the strip at y 232
    // and value 2 the one at y 264.
    if (v[10] == 1 || v[10] == 2) {
        piece(0, 200 + 32 * v[10], 201, 32, 567, 40);
    }
    if (tvFrame) {
        RefImage tv = FromQip(kit::TvFrameImage());
        std::vector<uint8_t> tvMask = kit::TvFrameMask().pixels;
        auto bar = [&](int x, int y, int w, int h) {
            // The frame's bars come from the same place in the TV picture as they cover on the
            // screen.
            RefPiece(&out, tv, tvMask, x, y, w, h, x, y);
        };
        bar(0, 0, 800, 44);
        // With v[12], variable 994, at 0 the frame has its bottom bar and 512-pixel sides. Any
        // other value drops the bottom bar and shortens the sides to 436.
        if (v[12] == 0) {
            bar(0, 556, 800, 44);
            bar(0, 44, 28, 512);
            bar(772, 44, 28, 512);
        } else {
            bar(0, 44, 28, 436);
            bar(772, 44, 28, 436);
        }
    }
    return out;
}

TEST_F(PicsTest, HudGaugesBannerAndTvFrame) {
    ASSERT_EQ(LoadHudSheets(), 1);
    struct Case {
        const char* what;
        int16_t v[13]; // variables 982..994
        int tvFrame;
        // The gauges expected after the draw: a value above 4 is written back as 4, and a negative
        // one is left as it is.
        int16_t gauges[2]; // 984 and 985 after the draw
    } cases[] = {
        {"gauges empty", {3, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0}, 0, {0, 0}},
        {"gauges half", {3, 1, 2, 2, 2, 3, 2, 0, 1, 0, 1, 0, 0}, 0, {2, 2}},
        {"gauges full", {8, 1, 4, 4, 2, 3, 3, 1, 0, 1, 2, 0, 0}, 0, {4, 4}},
        // Only the upper limit is written back; a negative gauge draws as
        // empty and keeps its value.
        {"gauges past the ends", {1, 0, 7, -3, 3, 4, 0, 0, 0, 0, 0, 0, 0}, 0, {4, -3}},
        {"gauges at the type's ends",
         {2, 0, INT16_MIN, INT16_MAX, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         {INT16_MIN, 4}},
        {"no HUD, the banner", {0, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0, 0}, 0, {2, 2}},
        {"mode 9, the banner", {9, 1, 2, 2, 1, 1, 1, 1, 1, 1, 2, 0, 0}, 0, {2, 2}},
        {"frame with its bottom bar", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, {0, 0}},
        {"frame without", {2, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 1, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 13; ++i) {
            gScriptVars.v[982 + i] = c.v[i];
        }
        gSettings.TVFrame = c.tvFrame;
        ResetFrame();
        DrawHudAndTvFrame();
        RefImage got = ReadRef(SLOT_FRAME);
        EXPECT_TRUE(SameImage(ModelHud(frame_, c.v, c.tvFrame), got));
        // This guards against a model that draws nothing passing only because the code under test
        // also drew nothing.
        EXPECT_FALSE(SameImage(frame_, got)); // every case draws something
        EXPECT_EQ(gScriptVars.v[984], c.gauges[0]);
        EXPECT_EQ(gScriptVars.v[985], c.gauges[1]);
    }
    // The setting off draws no frame whatever 994 holds.
    gSettings.TVFrame = 0;
    // Zeroing every variable gives mode 0 and no banner, so only the TV frame could draw, and the
    // setting is off.
    memset(&gScriptVars, 0, sizeof gScriptVars);
    gScriptVars.v[994] = 1;
    ResetFrame();
    DrawHudAndTvFrame();
    EXPECT_TRUE(SameImage(frame_, ReadRef(SLOT_FRAME)));
}

RefImage ModelOverlay(const RefImage& frame, int x, int y) {
    RefImage out = frame;
    RefPiece(&out, FromQip(kit::CutinImage()), kit::CutinMask().pixels, 0, 0, int(kit::kCutinW),
             int(kit::kCutinH), x, y);
    return out;
}

TEST_F(PicsTest, TheOverlayGlidesAndAFailedLoadHidesIt) {
    ASSERT_EQ(LoadOverlayPic("CUTIN1", 100, 50), 1);
    EXPECT_EQ(gOverlayPic.shown, 1u);
    EXPECT_EQ(gOverlayPic.w, kit::kCutinW);
    // A glide from (100, 50) to (300, -30) over 1000 ms from time 5000. At 5250 the x is 100 + 200
    // * 250 / 1000 = 150. At 5999 the y is 50 + trunc(-80 * 999 / 1000) = 50 - 79 = -29. From 6000
    // on it stays at the target, even for a time before the start.
    StartOverlayGlide(300, -30, 1000, 5000);
    struct Step {
        uint32_t now;
        int x, y;
    } steps[] = {{5000, 100, 50},  {5250, 150, 30},  {5500, 200, 10}, {5999, 299, -29},
                 {6000, 300, -30}, {7000, 300, -30}, {4000, 300, -30}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        ResetFrame();
        DrawOverlayPic(s.now);
        EXPECT_EQ(gOverlayPic.x, s.x);
        EXPECT_EQ(gOverlayPic.y, s.y);
        EXPECT_TRUE(SameImage(ModelOverlay(frame_, s.x, s.y), ReadRef(SLOT_FRAME)));
    }
    EXPECT_EQ(gOverlayPic.moving, 0u);
    // The place between is from + trunc(distance x t / duration), the
    // product taken before the division, toward zero either way.
    struct Between {
        int dx, dy;
        uint32_t ms, t;
        int x, y;
    } between[] = {
        {200, -200, 1000, 285, 157, -7},
        {200, -200, 1000, 145, 129, 21},
        {300, -300, 700, 287, 223, -73},
        {-7, 7, 3, 1, 98, 52},
    };
    // For the first case, 200 * 285 / 1000 = 57 gives x 157, and -57 gives y -7. For the last
    // case, -7 * 1 / 3 truncates to -2, giving 98, and 7 / 3 gives 2, giving 52.
    for (const Between& b : between) {
        SCOPED_TRACE(b.t);
        gOverlayPic.x = 100;
        gOverlayPic.y = 50;
        StartOverlayGlide(100 + b.dx, 50 + b.dy, b.ms, 8000);
        DrawOverlayPic(8000 + b.t);
        EXPECT_EQ(gOverlayPic.x, b.x);
        EXPECT_EQ(gOverlayPic.y, b.y);
        EXPECT_EQ(gOverlayPic.moving, 1u);
    }
    // A glide of no duration jumps at the next draw.
    StartOverlayGlide(700, 560, 0, 9000);
    ResetFrame();
    DrawOverlayPic(9000);
    EXPECT_TRUE(SameImage(ModelOverlay(frame_, 700, 560), ReadRef(SLOT_FRAME)));

    // A mask of another size than its picture, and a missing picture: the
    // load fails and nothing of the old picture is drawn any more.
    for (const char* name : {"CUTBAD", "NOPIC"}) {
        SCOPED_TRACE(name);
        // A working picture is loaded first, so the check covers a failed load replacing one that
        // was being shown.
        ASSERT_EQ(LoadOverlayPic("CUTIN1", 10, 10), 1);
        EXPECT_EQ(LoadOverlayPic(name, 10, 10), 0);
        EXPECT_EQ(gOverlayPic.shown, 0u);
        EXPECT_EQ(gOverlayPic.mask, nullptr);
        ResetFrame();
        DrawOverlayPic(9000);
        EXPECT_TRUE(SameImage(frame_, ReadRef(SLOT_FRAME)));
    }
    ASSERT_EQ(LoadOverlayPic("CUTIN1", 10, 10), 1);
    FreeOverlayPic();
    EXPECT_EQ(gOverlayPic.shown, 0u);
    // Freeing also releases the cut-in slot's surface.
    EXPECT_EQ(GetSlotSurface(SLOT_CUTIN), nullptr);
}

// The scene of the background with the small screen's window src of its
// picture at (x, y).
RefImage ModelSmall(const RefImage& bg, const kit::QipImageSource& pic, const uint8_t* mask,
                    SlotRect src, int x, int y) {
    RefImage out = bg;
    RefImage p = FromQip(pic);
    int w = src.right - src.left, h = src.bottom - src.top;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            int dx = x + i, dy = y + j;
            if (dx < 0 || dy < 0 || dx >= 800 || dy >= 600) {
                continue;
            }
            uint32_t c = p.at(src.left + i, src.top + j);
            // Without a mask the window is copied as it is. With one, the mask is read at the same
            // picture position as the pixel, with the picture's width as its stride.
            out.at(dx, dy) =
                mask ? RefMix(out.at(dx, dy), c,
                              MaskWeight(mask[size_t(src.top + j) * p.w + src.left + i]), false)
                     : c;
        }
    }
    return out;
}

class SmallScreenTest : public PicsTest {
  protected:
    void SetUp() override {
        PicsTest::SetUp();
        bg_ = scenetest::Pattern(800, 600, 9);
        // The background pattern uses a seed other than frame_'s, so a composed scene cannot match
        // the frame picture by chance.
        SetBackground(bg_);
    }
    RefImage Composed() {
        // The scene is composed into gScene.backScene, and that surface is what the checks read,
        // not the frame slot.
        ComposeScene(0);
        return ReadRef(gScene.backScene);
    }
    RefImage bg_;
};

TEST_F(SmallScreenTest, WindowScrollAndMoveAtChosenTimes) {
    kit::QipImageSource pic = kit::Small1Image();
    std::vector<uint8_t> mask = kit::Small1Mask().pixels;
    OverlayLoadError error{};
    ASSERT_EQ(LoadSmallScreen("SMALL1", 50, 60, 0, &error), 1);
    EXPECT_TRUE(SameImage(ModelSmall(bg_, pic, mask.data(), {0, 0, 400, 300}, 50, 60), Composed()));
    // The arguments are left, top, width and height: (100, 50, 200, 150) gives the source (100,
    // 50)-(300, 200).
    ASSERT_EQ(SetSmallScreenWindow(100, 50, 200, 150), 1);
    EXPECT_TRUE(
        SameImage(ModelSmall(bg_, pic, mask.data(), {100, 50, 300, 200}, 50, 60), Composed()));

    // A scroll of 1000 ms to (150, 100): half way at 500 ms, the screen
    // rectangle stays.
    ASSERT_EQ(SmallScreenWindowFits(150, 100), 1);
    uint32_t start = PlatGetTime();
    StartSmallScreenScroll(150, 100, 1000, start);
    EXPECT_EQ(gSmallScreen.scrolling, 1u);
    PlatSleep(500);
    // The clock advances by exactly the time slept, so the window is at 100 + 50 * 500 / 1000 =
    // 125 and 50 + 50 / 2 = 75.
    UpdateViewPan();
    EXPECT_EQ(gSmallScreen.src.left, 125);
    EXPECT_EQ(gSmallScreen.src.top, 75);
    EXPECT_EQ(gSmallScreen.dst.left, 50);
    EXPECT_TRUE(
        SameImage(ModelSmall(bg_, pic, mask.data(), {125, 75, 325, 225}, 50, 60), Composed()));
    PlatSleep(600);
    UpdateViewPan();
    EXPECT_EQ(gSmallScreen.scrolling, 0u);
    EXPECT_EQ(gSmallScreen.src.left, 150);
    // 1100 ms is past the scroll's 1000, so the window ends at (150, 100). Its bottom is 100 + 150
    // = 250.
    EXPECT_EQ(gSmallScreen.src.bottom, 250);

    // A move by (50, -20) over 400 ms: at 100 ms a quarter of the way.
    StartSmallScreenMove(50, -20, 400, PlatGetTime());
    PlatSleep(100);
    UpdateViewPan();
    // At 100 of 400 ms the screen has moved a quarter of (50, -20): 50 + 12.5, truncated to 62,
    // and 60 - 5 = 55.
    EXPECT_EQ(gSmallScreen.dst.left, 62);
    EXPECT_EQ(gSmallScreen.dst.top, 55);
    EXPECT_TRUE(
        SameImage(ModelSmall(bg_, pic, mask.data(), {150, 100, 350, 250}, 62, 55), Composed()));
    PlatSleep(400);
    UpdateViewPan();
    EXPECT_EQ(gSmallScreen.moving, 0u);
    EXPECT_EQ(gSmallScreen.dst.left, 100);
    EXPECT_EQ(gSmallScreen.dst.top, 40);
    EXPECT_EQ(gSmallScreen.dst.right, 300);

    // Targets outside the picture, and windows that do not fit it: the
    // window stays and the small screen is hidden.
    EXPECT_EQ(SmallScreenWindowFits(201, 0), 0);
    EXPECT_EQ(SmallScreenWindowFits(-1, 0), 0);
    EXPECT_EQ(SmallScreenWindowFits(200, 150), 1);
    // The right edge 300 + 101 = 401 does not fit. The failure hides the small screen but leaves
    // the window as it was.
    EXPECT_EQ(SetSmallScreenWindow(300, 0, 101, 10), 0);
    EXPECT_EQ(gSmallScreen.shown, 0u);
    EXPECT_EQ(gSmallScreen.src.left, 150);
    ShowSmallScreen(1);
    EXPECT_EQ(SetSmallScreenWindow(0, 0, -5, 10), 0);
    EXPECT_EQ(SetSmallScreenWindow(-1, 0, 5, 10), 0);
    EXPECT_EQ(gSmallScreen.shown, 0u);
}

TEST_F(SmallScreenTest, PansThatCannotRunEndAtOnce) {
    OverlayLoadError error{};
    ASSERT_EQ(LoadSmallScreen("SMALL2", 10, 20, 0, &error), 1);
    EXPECT_EQ(gSmallScreen.mask, nullptr); // no mask: copied
    EXPECT_TRUE(SameImage(ModelSmall(bg_, kit::Small2Image(), nullptr, {0, 0, 300, 200}, 10, 20),
                          Composed()));
    // No duration: nothing moves and nothing runs.
    StartSmallScreenMove(50, 0, 0, PlatGetTime());
    EXPECT_EQ(gSmallScreen.moving, 0u);
    EXPECT_EQ(gSmallScreen.dst.left, 10);
    // A hidden small screen completes its pans at once.
    ShowSmallScreen(0);
    ASSERT_EQ(SetSmallScreenWindow(0, 0, 100, 100), 1);
    StartSmallScreenMove(50, 5, 1000, PlatGetTime());
    StartSmallScreenScroll(200, 100, 1000, PlatGetTime());
    UpdateViewPan();
    EXPECT_EQ(gSmallScreen.moving, 0u);
    EXPECT_EQ(gSmallScreen.scrolling, 0u);
    // While hidden, both pans finish in the next update. The destination becomes 10 + 50 = 60 and
    // 20 + 5 = 25, and the 100-wide window moves to left 200, right 300.
    EXPECT_EQ(gSmallScreen.dst.left, 60);
    EXPECT_EQ(gSmallScreen.dst.top, 25);
    EXPECT_EQ(gSmallScreen.src.left, 200);
    EXPECT_EQ(gSmallScreen.src.right, 300);
    // A record with a pan of no duration (from a save) ends without dividing.
    ShowSmallScreen(1);
    gSmallScreen.moving = 1;
    gSmallScreen.moveMs = 0;
    gSmallScreen.moveFromX = 0;
    gSmallScreen.moveDx = 7;
    UpdateViewPan();
    EXPECT_EQ(gSmallScreen.moving, 0u);
    // The move ends at moveFromX + moveDx = 7 without dividing by the duration of 0.
    EXPECT_EQ(gSmallScreen.dst.left, 7);
}

TEST_F(SmallScreenTest, MasksOfAnotherSizeFailTheLoad) {
    OverlayLoadError error{};
    // A failed load names the file at fault: the .msk file when the mask's size differs from the
    // picture's, and the .qip file when the picture is missing.
    EXPECT_EQ(LoadSmallScreen("SMBAD", 0, 0, 0, &error), 0);
    EXPECT_STREQ(error.file, "SMBAD.msk");
    EXPECT_EQ(gSmallScreen.mask, nullptr);
    EXPECT_EQ(LoadSmallScreen("NOPIC", 0, 0, 0, &error), 0);
    EXPECT_STREQ(error.file, "NOPIC.qip");
    EXPECT_EQ(LoadSpriteOverlay(1, "BDBAD", 0, 0, &error), 0);
    EXPECT_STREQ(error.file, "BDBAD.msk");
    EXPECT_EQ(gSpriteOverlays[1].mask, nullptr);
}

TEST_F(SmallScreenTest, SpriteOverlayFollowsItsSprite) {
    RefImage chara = scenetest::Pattern(100, 200, 4);
    std::vector<uint8_t> charaMask = scenetest::MaskPattern(100, 200, 2);
    SetSprite(1, chara, charaMask, 300, 100);
    OverlayLoadError error{};
    // The badge is placed relative to its sprite: (300, 100) plus (10, -5) is (310, 95). It is
    // drawn over the sprite, whole, at 40 x 40.
    ASSERT_EQ(LoadSpriteOverlay(1, "BADGE", 10, -5, &error), 1);
    RefImage want = bg_;
    scenetest::RefSprite(&want, chara, charaMask, 300, 100, false);
    RefPiece(&want, FromQip(kit::BadgeImage()), kit::BadgeMask().pixels, 0, 0, 40, 40, 310, 95);
    EXPECT_TRUE(SameImage(want, Composed()));
    // Hiding the overlay leaves the sprite drawn as before.
    ShowSpriteOverlay(1, 0);
    want = bg_;
    scenetest::RefSprite(&want, chara, charaMask, 300, 100, false);
    EXPECT_TRUE(SameImage(want, Composed()));
}

} // namespace
