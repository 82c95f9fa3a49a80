// Weather: frames of snow and rain on a fixed seed and the virtual clock,
// compared with an independent model of spawning, motion, sway, clipping
// (the clip bit mask and the sprites in front) and the particles' blend.
#include "scene_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/random.h"
#include "gfx/blend.h"
#include "kit/qip.h"
#include "kit/resident_images.h"
#include "scene/hooks.h"
#include "scene/overlay.h"
#include "scene/weather.h"
#include "scene/scene_blocks.h"

namespace {

using namespace scenetest;

// QIP pixels are three planes of width x height bytes: the first becomes the low byte of each
// 0xRRGGBB value, the second the middle, the third the high.
RefImage FromQip(const kit::QipImageSource& img) {
    RefImage out(int(img.width), int(img.height));
    size_t n = size_t(img.width) * img.height;
    for (size_t i = 0; i < n; i++) {
        out.px[i] = uint32_t(img.pixels[2 * n + i]) << 16 | uint32_t(img.pixels[n + i]) << 8 |
                    img.pixels[i];
    }
    return out;
}

// The model: the weather's rules written out plainly.
struct ModelParticle {
    bool alive = false;
    int phase = 0, speed = 0, x = 0, y = 0;
};

// p holds 100 slots for each of three planes; lastSpawn is each plane's last spawn time on the
// virtual clock.
struct WeatherModel {
    uint32_t rand = 0;
    int kind = 0, density = 0;
    uint32_t lastSpawn[3] = {};
    ModelParticle p[3][100];
    const RefImage* sheet = nullptr;
    std::vector<uint8_t> sheetMask;
    int sheetW = 0;
    // What lies in front: a sprite at (sx, sy) with its mask, and the clip
    // bits (hidden where set), both optional.
    std::vector<uint8_t> spriteMask;
    int spriteX = 0, spriteY = 0, spriteW = 0, spriteH = 0;
    std::vector<uint8_t> fil; // 800 x 600, one byte per pixel
    bool hasFil = false;

    // Start seeds this with the seed given to SeedRandom, and frames match only while the model
    // draws values in the same number and order as UpdateWeather.
    int Rand() {
        rand = rand * 214013u + 2531011u;
        return int((rand >> 16) & 0x7FFF);
    }
    // Kinds 3 and up skip drawing a particle on the call it reaches the bottom.
    bool Large() const { return kind >= 3; }
    int Sway(int d, int i) const {
        static const int amp[3] = {8, 6, 4};
        double v = amp[d] * std::sin(3.14159265358979323846 * i / 240.0);
        double r = std::round(v);
        // sin(pi i / 240) has period 480; values within 1e-9 of an integer are snapped before
        // int() truncates toward zero, so i = 40 gives exactly 4 at amplitude 8 and i = 60 gives 5
        // from 5.66.
        if (std::fabs(v - r) < 1e-9) {
            v = r;
        }
        return int(v);
    }
    void Step(int n, uint32_t now, RefImage* frame) {
        static const uint32_t interval[3][2][3] = {{{100, 80, 40}, {60, 30, 20}},
                                                   {{24, 12, 8}, {8, 4, 2}},
                                                   {{160, 120, 100}, {120, 100, 80}}};
        static const int speed[3][3] = {{4, 3, 2}, {80, 60, 45}, {8, 6, 4}};
        static const int cells[3][3][2] = {
            {{14, 0}, {28, 0}, {42, 0}}, {{0, 0}, {1, 0}, {2, 0}}, {{0, 14}, {28, 14}, {56, 14}}};
        // g picks the table row: 0 for kind 1 (14 x 14 cells), 1 for rain (1 x 128), 2 for every
        // other kind (28 x 28).
        int g = kind == 1 ? 0 : kind == 2 ? 1 : 2;
        int w = kind == 1 ? 14 : kind == 2 ? 1 : 28;
        int h = kind == 1 ? 14 : kind == 2 ? 128 : 28;
        for (int d = 0; d < 3; d++) {
            // A plane spawns only when more than its interval has passed since its last spawn, at
            // most once per call, into its first free slot; with no free slot nothing is drawn
            // from Rand and lastSpawn stays.
            if (now - lastSpawn[d] <= interval[g][density][d]) {
                continue;
            }
            for (ModelParticle& q : p[d]) {
                if (q.alive) {
                    continue;
                }
                // Per spawn the draws are x, then y for rain only, then phase except for rain,
                // then speed.
                q.x = kind == 4 ? Rand() % 900 : kind == 5 ? Rand() % 900 - 100 : Rand() % 800;
                q.y = kind == 2 ? -128 - Rand() % 64 : kind == 1 ? -7 : -14;
                q.alive = true;
                if (kind != 2) {
                    q.phase = Rand() % 240;
                }
                q.speed = Rand() % 5;
                lastSpawn[d] = now;
                break;
            }
        }
        for (int d = 0; d < 3; d++) {
            for (ModelParticle& q : p[d]) {
                if (!q.alive) {
                    continue;
                }
                // Drift of kinds 4 and 5 applies once per call whatever n is, so a call with n = 0
                // still moves them sideways.
                q.x += kind == 4 ? -2 : kind == 5 ? 2 : 0;
                // Fall is (plane speed + 0 .. 4) x n: rain on plane 0 with speed 3 moves 83 pixels
                // per frame of motion.
                q.y += (speed[g][d] + q.speed) * n;
                // Kinds 1 and 2 still reach Draw on this call, which clips every pixel since y >=
                // 600.
                if (q.y >= 600) {
                    q.alive = false;
                    if (Large()) {
                        continue;
                    }
                }
                int xd = q.x;
                if (kind != 2) {
                    // The double modulo keeps the index in 0 .. 479 for negative sums: phase 10 at
                    // y = -14 gives 476.
                    xd += Sway(d, (((q.phase + q.y) % 480) + 480) % 480);
                }
                Draw(frame, xd, q.y, w, h, cells[g][d][0], cells[g][d][1], d,
                     kind == 2 ? false : true);
            }
        }
    }
    // One particle: every pixel of its rectangle on the screen and inside the
    // background (800 x 600) gets the sheet's pixel weighted by its mask, cut
    // by the clip bits or (planes 1 and 2 without clip bits, every plane with
    // them) the sprite.
    void Draw(RefImage* frame, int x, int y, int w, int h, int cx, int cy, int d, bool add) {
        for (int j = 0; j < h; j++) {
            for (int i = 0; i < w; i++) {
                int sx = x + i, sy = y + j;
                if (sx < 0 || sy < 0 || sx >= 800 || sy >= 600) {
                    continue;
                }
                uint32_t m = sheetMask[size_t(cy + j) * sheetW + cx + i];
                if (hasFil && fil[size_t(sy) * 800 + sx]) {
                    m = 0;
                }
                // Plane 0 ignores the sprite unless clip bits are loaded.
                if ((hasFil || d != 0) && !spriteMask.empty() && sx >= spriteX &&
                    sx < spriteX + spriteW && sy >= spriteY && sy < spriteY + spriteH) {
                    uint32_t s = spriteMask[size_t(sy - spriteY) * spriteW + sx - spriteX];
                    if (s != 0) {
                        // The sprite mask s scales the weight by (255 - s) / 256: s = 255 removes
                        // the particle, s = 128 turns 255 into 126.
                        m = ((255 - s) * m) >> 8;
                    }
                }
                frame->at(sx, sy) = RefMix(frame->at(sx, sy), sheet->at(cx + i, cy + j),
                                           MaskWeight(uint8_t(m)), add);
            }
        }
    }
};

class WeatherTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        snow_ = FromQip(kit::ResidentSnowImage());
        rain_ = FromQip(kit::ResidentRainImage());
        PutRef(SLOT_SNOW, snow_);
        PutRef(SLOT_RAIN, rain_);
        // The clip bits: a window (x 300..499, y 100..399) hides the weather.
        fil_.assign(800 * 600, 0);
        for (int y = 100; y < 400; y++) {
            for (int x = 300; x < 500; x++) {
                fil_[size_t(y) * 800 + x] = 1;
            }
        }
        kit::Bytes filFile;
        std::string error;
        ASSERT_EQ(kit::BuildFil(800, 600, kit::PackFilBits(800, 600, fil_), {}, &filFile, &error),
                  1);
        kit::ArcTypeSource msk{"msk",
                               {{"snow", kit::BuildMsk({kit::ResidentSnowMask()})},
                                {"rain", kit::BuildMsk({kit::ResidentRainMask()})}}};
        kit::ArcTypeSource fil{"fil", {{"window", filFile}}};
        ASSERT_EQ(kit::WriteFileBytes(dir_ / "CHIP.ARC", kit::BuildArc({msk, fil})), 1);
        ASSERT_EQ(LoadWeatherSheets(), 1);
        background_ = Pattern(800, 600, 5);
        SetBackground(background_);
        sprite_ = Pattern(120, 200, 9);
        spriteMask_ = MaskPattern(120, 200, 4);
        // The sprite covers x 340 .. 459, y 250 .. 449, overlapping the window in rows 250 .. 399.
        SetSprite(0, sprite_, spriteMask_, 340, 250);
    }
    void TearDown() override {
        FreeWeatherSheets();
        FreeFil();
        SceneTest::TearDown();
    }
    // Starts kind at density with a pre-fill from seed, in engine and model.
    void Start(WeatherModel* m, int kind, int density, uint32_t seed, bool withFil) {
        // gWeather is cleared before SetWeather so no particle from an earlier start survives.
        SeedRandom(seed);
        gWeather = {};
        SetWeather(kind, density, 1);
        m->rand = seed;
        m->kind = kind;
        m->density = density;
        // The model's own pre-fill: 25/16/12 or 16/12/10 particles.
        static const int counts[2][3] = {{25, 16, 12}, {16, 12, 10}};
        for (int d = 0; d < 3; d++) {
            for (int i = 0; i < counts[density][d]; i++) {
                ModelParticle& q = m->p[d][i];
                // The pre-fill draws x, phase (rain gets 0 with no draw), y and speed, filling
                // slots 0 .. count - 1 per plane with counts indexed by density 0 or 1; y is
                // Rand() % 600 less the particle height, so some start partly above the screen.
                q.x = kind <= 2   ? m->Rand() % 800
                      : kind == 4 ? m->Rand() % 900
                                  : m->Rand() % 900 - 100;
                q.phase = kind == 2 ? 0 : m->Rand() % 240;
                q.y = m->Rand() % 600 - (kind == 1 ? 14 : kind == 2 ? 128 : 28);
                q.speed = m->Rand() % 5;
                q.alive = true;
            }
        }
        const kit::QipImageSource mask =
            kind == 2 ? kit::ResidentRainMask() : kit::ResidentSnowMask();
        m->sheet = kind == 2 ? &rain_ : &snow_;
        m->sheetMask.assign(mask.pixels.begin(), mask.pixels.end());
        m->sheetW = int(mask.width);
        m->spriteMask = spriteMask_;
        m->spriteX = 340;
        m->spriteY = 250;
        m->spriteW = 120;
        m->spriteH = 200;
        m->hasFil = withFil;
        m->fil = fil_;
        if (withFil) {
            ASSERT_EQ(LoadFil(CHIP_ARCHIVE, "window"), 1);
        }
    }
    // Runs frames (each 15 ms of the clock, n frames of motion) and compares
    // the frame at the listed ones.
    void RunAndCompare(WeatherModel* m, const std::vector<std::pair<int, int>>& steps,
                       const std::vector<int>& dumps) {
        // Every frame steps engine and model alike from a fresh background, so the model keeps
        // pace with the engine's random draws even on frames not compared; the model uses the
        // clock after the sleep.
        for (size_t k = 0; k < steps.size(); k++) {
            auto [sleep, n] = steps[k];
            PlatSleep(uint32_t(sleep));
            PutRef(SLOT_FRAME, background_);
            ASSERT_EQ(UpdateWeather(n), 1);
            RefImage want = background_;
            m->Step(n, PlatGetTime(), &want);
            if (std::find(dumps.begin(), dumps.end(), int(k)) != dumps.end()) {
                SCOPED_TRACE(k);
                ASSERT_TRUE(SameImage(want, ReadRef(SLOT_FRAME)));
            }
        }
        // After the run every slot's alive flag and y must agree.
        for (int d = 0; d < 3; d++) {
            for (int i = 0; i < 100; i++) {
                EXPECT_EQ(gWeather.particles[d][i].alive != 0, m->p[d][i].alive) << d << " " << i;
                EXPECT_EQ(gWeather.particles[d][i].y, m->p[d][i].y) << d << " " << i;
            }
        }
    }
    std::vector<std::pair<int, int>> Frames(int count, int sleep = 15, int n = 1) {
        return std::vector<std::pair<int, int>>(size_t(count), {sleep, n});
    }
    RefImage snow_, rain_, background_, sprite_;
    std::vector<uint8_t> spriteMask_, fil_;
};

TEST_F(WeatherTest, SmallSnowMatchesTheModelWithPlaneZeroOverTheSprite) {
    WeatherModel m;
    Start(&m, 1, 0, 1234, false);
    auto steps = Frames(150);
    steps[40] = {120, 8}; // a slow frame: 8 frames of motion, one spawn per plane
    RunAndCompare(&m, steps, {0, 1, 40, 41, 90, 149});
}

TEST_F(WeatherTest, RainAtDensityOneIsCutByTheClipBitsAndTheSprite) {
    WeatherModel m;
    Start(&m, 2, 1, 99, true);
    RunAndCompare(&m, Frames(60), {0, 5, 30, 59});
}

TEST_F(WeatherTest, DriftingLargeSnowMovesEvenWithoutFrames) {
    WeatherModel m;
    Start(&m, 4, 0, 42, false);
    auto steps = Frames(40);
    steps[10] = {15, 0}; // a redraw: no fall, but the drift and the spawn
    RunAndCompare(&m, steps, {0, 10, 39});
    WeatherModel right;
    Start(&right, 5, 1, 43, true);
    RunAndCompare(&right, Frames(20), {19});
}

TEST_F(WeatherTest, HiddenOffOrUnknownKindsDrawNothing) {
    WeatherModel m;
    Start(&m, 1, 0, 5, false);
    PutRef(SLOT_FRAME, background_);
    // An open save screen: nothing moves, spawns or draws.
    SceneHooks hooks = gSceneHooks;
    SceneHooks hidden = hooks;
    // The hidden hook makes UpdateWeather return 0 and leave every byte of gWeather unchanged
    // after 500 ms; the old hooks come back before the next checks.
    hidden.isWeatherHidden = [] { return int32_t(1); };
    SetSceneHooks(hidden);
    WeatherState before = gWeather;
    PlatSleep(500);
    EXPECT_EQ(UpdateWeather(1), 0);
    EXPECT_EQ(memcmp(&before, &gWeather, sizeof before), 0);
    SetSceneHooks(hooks);
    EXPECT_TRUE(SameImage(background_, ReadRef(SLOT_FRAME)));
    // A kind without particles (the script may give any) draws nothing.
    gWeather.kind = 9;
    EXPECT_EQ(UpdateWeather(1), 1);
    EXPECT_TRUE(SameImage(background_, ReadRef(SLOT_FRAME)));
    // With active cleared the update returns 0.
    gWeather.active = 0;
    EXPECT_EQ(UpdateWeather(1), 0);
}

TEST(WeatherSway, TablesAreExactAtHalfAmplitudes) {
    const int amp[3] = {8, 6, 4};
    for (int d = 0; d < 3; d++) {
        // sin is 1/2 at i = 40 and 200 and -1/2 at 280 and 440, so amplitudes 8, 6, 4 give exactly
        // 4, 3, 2; i = 120 is the peak, 0 and 240 the zeros.
        EXPECT_EQ(GetWeatherSway(d, 40), amp[d] / 2);
        EXPECT_EQ(GetWeatherSway(d, 200), amp[d] / 2);
        EXPECT_EQ(GetWeatherSway(d, 280), -amp[d] / 2);
        EXPECT_EQ(GetWeatherSway(d, 440), -amp[d] / 2);
        EXPECT_EQ(GetWeatherSway(d, 120), amp[d]);
        EXPECT_EQ(GetWeatherSway(d, 0), 0);
        EXPECT_EQ(GetWeatherSway(d, 240), 0);
    }
}

} // namespace
