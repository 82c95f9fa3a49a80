// The weather, clip bit mask, effect animation and region instructions: their
// operands and program counter, frame ends, the records they set, soft and
// fatal load failures, and malformed operands as damaged scripts.
#include "script/effect_ops_fixture.h"

#include "gfx/display_fixture.h"

#include "kit/fx.h"
#include "kit/qip.h"
#include "base/random.h"
#include "base/vars.h"
#include "scene/effect_anim.h"
#include "scene/scene_state.h"
#include "scene/weather.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"

namespace {

// Every instruction with operands cut by the end of the script, and each
// operand outside what the engine can keep: the damaged-script box and the
// quit, nothing changed.
TEST_F(EffectOpsTest, MalformedOperandsAreDamagedScripts) {
    struct Case {
        const char* what;
        kit::Bytes bytes;
    };
    std::vector<Case> cases = {
        {"OP_WEATHER cut", {0x4e, 1, 0}},
        {"OP_LOAD_FIL without its NUL", {0x59, 'r', 'a', 'i', 'n'}},
        {"OP_FREE_FIL without its trailing byte", {0x60}},
        {"OP_EFFECT_LOAD without its NUL", {0xb2, 0, 0, 's', 'p'}},
        {"OP_EFFECT_UNLOAD cut", {0xb3, 0}},
        {"OP_EFFECT_START cut in its duration", {0xb4, 0, 0, 1, 10, 0, 20, 0, 0xe8, 3}},
        {"OP_EFFECT_STOP cut", {0xb5}},
        {"OP_REGION_TABLE without its NUL", {0x50, 'R', 'O'}},
        {"OP_REGION_READ cut", {0x51, 1, 0, 2}},
        {"OP_REGION_FREE cut", {0x52, 0}},
    };
    const char* sources[] = {
        "OP_WEATHER 1, 2, 0",
        "OP_WEATHER 2, -1, 1",
        "OP_LOAD_FIL \"ABCDEFGHIJKL\"",
        "OP_EFFECT_LOAD 0, 0, \"NINECHARS\"",
        "OP_REGION_TABLE \"TENCHARSXX\"",
        "OP_REGION_READ 3000, 0",
        "OP_REGION_READ 0, -1",
    };
    for (const char* s : sources) {
        cases.push_back({s, Asm(std::string(s) + "\nOP_END_OF_FILE\n")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetQuitState();
        gWeather = {};
        LoadBytes(c.bytes);
        int result = 1;
        std::string boxes = RunFrame(&result);
        EXPECT_EQ(result, 0);
        EXPECT_NE(boxes.find("スクリプトが壊れています"), std::string::npos) << boxes;
        EXPECT_EQ(DrainMessages(), 1);
        EXPECT_EQ(gScript.pc, 0u);
        EXPECT_EQ(gWeather.active, 0u);
        EXPECT_EQ(gWeather.kind, 0);
    }
}

TEST_F(EffectOpsTest, WeatherKeepsTheFlakesAmongLargeSnowAndPreFillsByDensity) {
    SeedRandom(7);
    Load("OP_WEATHER 3, 0, 1\nOP_NEXT_FRAME\n"
         "OP_WEATHER 5, 1, 0\nOP_NEXT_FRAME\n"
         "OP_WEATHER 1, 1, 1\nOP_NEXT_FRAME\n"
         "OP_WEATHER 2, 0, 0\nOP_NEXT_FRAME\n"
         "OP_WEATHER 0, 1, 0\nOP_NEXT_FRAME\n");
    auto alive = [](int d) {
        int n = 0;
        for (const WeatherParticle& p : gWeather.particles[d]) {
            n += p.alive != 0;
        }
        return n;
    };
    // Kind 3 from nothing with fill: 25, 16 and 12 particles at density 0.
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gWeather.active, 1u);
    EXPECT_EQ(gWeather.kind, 3);
    EXPECT_EQ(alive(0), 25);
    EXPECT_EQ(alive(1), 16);
    EXPECT_EQ(alive(2), 12);
    EXPECT_EQ(gWeather.particles[0][25].alive, 0u);
    // The pre-fill's draws: x = r % 900 - 100, phase = r % 240, y = r % 600 - 28,
    // speed = r % 5, particle by particle.
    SeedRandom(7);
    for (int i = 0; i < 25; i++) {
        const WeatherParticle& p = gWeather.particles[0][i];
        EXPECT_EQ(p.x, NextRandom() % 900 - 100) << i;
        EXPECT_EQ(p.phase, NextRandom() % 240) << i;
        EXPECT_EQ(p.y, NextRandom() % 600 - 28) << i;
        EXPECT_EQ(p.speed, NextRandom() % 5) << i;
    }
    WeatherParticle kept = gWeather.particles[1][3];
    // Kind 3 to 5: the flakes keep falling; the density changes.
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gWeather.kind, 5);
    EXPECT_EQ(gWeather.density, 1);
    EXPECT_EQ(alive(0), 25);
    EXPECT_EQ(memcmp(&gWeather.particles[1][3], &kept, sizeof kept), 0);
    // Kind 5 to 1 with fill at density 1: cleared, then 16, 12 and 10.
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(alive(0), 16);
    EXPECT_EQ(alive(1), 12);
    EXPECT_EQ(alive(2), 10);
    // Kind 1 to 2 without fill: cleared and empty.
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gWeather.kind, 2);
    EXPECT_EQ(alive(0) + alive(1) + alive(2), 0);
    // Kind 0: off, and kind 0 recorded.
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gWeather.active, 0u);
    EXPECT_EQ(gWeather.kind, 0);
    EXPECT_EQ(gScript.pc, gScript.size);
}

// A kind without particles of its own is kept as the script gives it: the
// weather runs (and draws nothing), a real change clears the particles, and
// a fill asked for spreads none and draws no random numbers.
TEST_F(EffectOpsTest, WeatherOfAKindWithoutParticlesIsKeptAndFillsNothing) {
    struct Case {
        int kind, density, fill;
        uint32_t active;
    } cases[] = {
        {6, 0, 1, 1}, {-1, 1, 0, 1}, {127, 0, 1, 1}, {-128, 1, 1, 1}, {0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ResetQuitState();
        gWeather = {};
        SeedRandom(11);
        // Large snow spread over the screen first, then the kind in question.
        Load("OP_WEATHER 3, 0, 1\nOP_WEATHER " + std::to_string(c.kind) + ", " +
             std::to_string(c.density) + ", " + std::to_string(c.fill) +
             "\nOP_VAR 1, 1, 0, 5\nOP_NEXT_FRAME\n");
        EXPECT_EQ(RunFrame(), "");
        EXPECT_EQ(gScriptVars.v[1], 5); // the script went on
        EXPECT_EQ(gWeather.active, c.active);
        EXPECT_EQ(gWeather.kind, c.kind);
        EXPECT_EQ(gWeather.density, c.density);
        int alive = 0;
        for (const auto& plane : gWeather.particles) {
            for (const WeatherParticle& p : plane) {
                alive += p.alive != 0;
            }
        }
        EXPECT_EQ(alive, 0);
        // The large snow's fill drew 4 numbers for each of its 53 particles,
        // the second instruction none.
        auto got = NextRandom();
        SeedRandom(11);
        for (int i = 0; i < 4 * (25 + 16 + 12); i++) {
            NextRandom();
        }
        EXPECT_EQ(got, NextRandom());
    }
}

TEST_F(EffectOpsTest, AMissingClipMaskIsASoftErrorAndTheFreeClearsIt) {
    kit::Bytes rows = kit::PackFilBits(16, 2, kit::Bytes(32, 1));
    kit::Bytes fil;
    std::string error;
    ASSERT_EQ(kit::BuildFil(16, 2, rows, {}, &fil, &error), 1) << error;
    kit::ArcTypeSource type{"fil", {{"inside", fil}}};
    ASSERT_EQ(kit::WriteFileBytes(tmp_ / "CHIP.ARC", kit::BuildArc({type})), 1);
    Load("OP_LOAD_FIL \"inside\"\nOP_VAR 1, 1, 0, 5\nOP_NEXT_FRAME\n"
         "OP_LOAD_FIL \"outside\"\nOP_VAR 1, 2, 0, 6\nOP_NEXT_FRAME\n"
         "OP_LOAD_FIL \"inside\"\nOP_FREE_FIL\nOP_NEXT_FRAME\n");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_STREQ(gWeather.filName, "inside");
    EXPECT_EQ(gWeather.filWidth, 16u);
    EXPECT_EQ(gWeather.filBits[0], 0xFF);
    EXPECT_EQ(gScriptVars.v[1], 5);
    int result = 0;
    std::string err = RunFrame(&result);
    EXPECT_EQ(result, 1);
    EXPECT_NE(err.find("ファイル[outside]がオープンできません"), std::string::npos) << err;
    EXPECT_EQ(DrainMessages(), 0);
    EXPECT_EQ(gScriptVars.v[2], 6); // the script went on
    EXPECT_EQ(gWeather.filBits, nullptr);
    EXPECT_STREQ(gWeather.filName, "");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gWeather.filBits, nullptr);
    EXPECT_STREQ(gWeather.filName, "");
}

TEST_F(EffectOpsTest, EffectInstructionsSetTheInstancesAndAFailedLoadIsFatal) {
    kit::EffectAnimSource anim{"spark", {}, {}};
    for (int f = 0; f < 3; f++) {
        kit::QipImageSource img;
        img.width = 4;
        img.height = 2;
        img.pixels.assign(24, uint8_t(40 * f));
        anim.frames.push_back(img);
    }
    ASSERT_EQ(kit::WriteFileBytes(tmp_ / "effect.arc", kit::BuildEffectArc({anim})), 1);
    Load("OP_EFFECT_LOAD 1, 0, \"spark\"\n"
         "OP_EFFECT_START 1, 15, 1, 65000, 20, 600\n"
         "OP_EFFECT_START 1, 16, 1, 0, 0, 600\n"
         "OP_EFFECT_START 3, 2, 1, 0, 0, 600\n"
         "OP_EFFECT_START 1, 3, 0, 0, 0, 0\n"
         "OP_NEXT_FRAME\n"
         "OP_EFFECT_STOP 15\nOP_EFFECT_STOP -1\nOP_EFFECT_START 1, 4, 0, 1, 2, 100\n"
         "OP_EFFECT_UNLOAD 1\nOP_EFFECT_UNLOAD 7\nOP_NEXT_FRAME\n"
         "OP_EFFECT_LOAD 2, 2, \"spark\"\nOP_VAR 1, 1, 0, 1\nOP_NEXT_FRAME\n");
    EXPECT_EQ(RunFrame(), "");
    ASSERT_NE(gEffectSet->anim[1], nullptr);
    EXPECT_EQ(gEffectSet->anim[1]->count, 3u);
    const EffectInstance& i15 = gEffectSet->inst[15];
    EXPECT_EQ(i15.active, 1u);
    EXPECT_EQ(i15.slot, 1);
    EXPECT_EQ(i15.loop, 1u);
    EXPECT_EQ(i15.x, 65000); // unsigned 16 bits
    EXPECT_EQ(i15.y, 20);
    EXPECT_EQ(i15.durationMs, 600u);
    // An instance or slot outside its range, and a duration of 0, start nothing.
    EXPECT_EQ(gEffectSet->inst[2].active, 0u);
    EXPECT_EQ(gEffectSet->inst[3].active, 0u);
    // Stop, then unloading the slot stops its instances.
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(i15.active, 0u);
    EXPECT_EQ(gEffectSet->inst[4].active, 0u);
    EXPECT_EQ(gEffectSet->anim[1], nullptr);
    // Mode 2 without masks: the fatal box with the name; the slot stays empty.
    int result = 1;
    std::string err = RunFrame(&result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(err.find("ファイル[spark]がオープンできません"), std::string::npos) << err;
    EXPECT_EQ(DrainMessages(), 1);
    EXPECT_EQ(gEffectSet->anim[2], nullptr);
    EXPECT_EQ(gScriptVars.v[1], 0);
}

TEST_F(EffectOpsTest, EffectInstructionsWithoutASetGoOn) {
    FreeEffectSet();
    Load("OP_EFFECT_LOAD 0, 0, \"none\"\nOP_EFFECT_START 0, 0, 1, 0, 0, 100\n"
         "OP_EFFECT_STOP 0\nOP_EFFECT_UNLOAD 0\nOP_VAR 1, 1, 0, 3\nOP_NEXT_FRAME\n");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gScriptVars.v[1], 3);
}

} // namespace
