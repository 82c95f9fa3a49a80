// Clickable regions and the effects in a running game: the region table's
// loader and its keyboard moves, the pointer and keys picked through the
// input handlers into the script's variables, and a game saved during a
// looping effect, rain and a region wait that loads back the same.
#include "game/game_fixture.h"
#include "test_util.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "base/vars.h"
#include "game/frame.h"
#include "game/game.h"
#include "game/handlers.h"
#include "game/region.h"
#include "game/saveload.h"
#include "game/savegame.h"
#include "game/savegame_layout.h"
#include "gfx/slots.h"
#include "kit/arc.h"
#include "kit/draw.h"
#include "kit/fx.h"
#include "kit/resident_images.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "platform/plat_clock.h"
#include "scene/effect_anim.h"
#include "scene/weather.h"
#include "script/script.h"
#include "text/msg.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "scene/scene_blocks.h"
#include "text/text_blocks.h"

namespace {

// The region map: id 1 left of x 200, 2 up to 400, 3 up to 600 (disabled),
// 4 right of it above y 300; below that on the right, no region.
uint8_t RegionIdAt(uint32_t x, uint32_t y) {
    if (x < 200) {
        return 1;
    }
    if (x < 400) {
        return 2;
    }
    if (x < 600) {
        return 3;
    }
    return y < 300 ? 4 : 0;
}

kit::TblSource RoomTable() {
    kit::TblSource t;
    t.value = 0x12345678;
    t.image = "roommap";
    t.varIndex[0] = 30;
    t.varIndex[1] = 31;
    t.varIndex[2] = 32;
    t.varIndex[3] = 33;
    auto cell = [&t](int row, int col, uint8_t id) { t.grid[size_t(row) * 16 + col] = id; };
    cell(1, 0, 1);
    cell(1, 12, 2);
    cell(3, 2, 1);
    cell(3, 5, 2);
    cell(5, 1, 3);
    cell(5, 9, 4);
    return t;
}

std::vector<kit::ChipEntry> FxChipEntries(const kit::TblSource& table) {
    kit::Bytes ids(800 * 600);
    for (uint32_t y = 0; y < 600; y++) {
        for (uint32_t x = 0; x < 800; x++) {
            ids[size_t(y) * 800 + x] = RegionIdAt(x, y);
        }
    }
    std::vector<kit::ChipEntry> out = kit::SceneChipEntries();
    out.push_back({"ROOM.tbl", kit::BuildTbl(table)});
    out.push_back({"roommap.msk", kit::BuildRegionMap(800, 600, ids)});
    return out;
}

struct FxGameTest : ::testing::Test {
    testutil::TempDir tmp;
    void SetUp() override {
        ASSERT_EQ(gametest::OpenInstall(tmp, FxChipEntries(RoomTable())), 1);
        kit::EffectAnimSource spark{"spark", {}, {}};
        for (uint32_t f = 0; f < 4; f++) {
            spark.frames.push_back(kit::DrawSolid(30, 20, f * 3, 0, 0x402000 + f * 0x303030));
            spark.masks.push_back(kit::DrawMask(
                30, 20, [f](uint32_t i, uint32_t j) { return (i * 9 + j * 5 + f) & 0xFF; }));
        }
        ASSERT_EQ(kit::WriteFileBytes(tmp / "effect.arc", kit::BuildEffectArc({spark})), 1);
    }
    void TearDown() override { gametest::CloseInstall(); }
    void WriteStart(const std::string& source) {
        std::string error;
        ASSERT_EQ(kit::WriteScriptArc(tmp / "RIO.ARC",
                                      {{"START", source}, {"title", kit::kIdleScript}}, &error),
                  1)
            << error;
    }
    // One frame of the game: the script, then the frame update.
    static void Frame() {
        PlatSleep(15);
        uint32_t now = PlatGetTime();
        RunScript({}, INPUT_MODE_MOUSE, now);
        UpdateFrame(15, INPUT_MODE_MOUSE, now);
    }
};

const char* kPollScript = R"(
    OP_VAR 1, 30, 0, 1
    OP_VAR 1, 31, 0, 1
    OP_VAR 1, 33, 0, 1
    OP_REGION_TABLE "ROOM"
poll:
    OP_REGION_READ 20, 21
    OP_IF 3, 20, 0, picked
    OP_JUMP poll
picked:
    OP_VAR 1, 22, 1, 21
    OP_REGION_FREE 0
idle:
    OP_NEXT_FRAME
    OP_JUMP idle
)";

void PressKey(int bit) {
    InputSnapshot keys{1u << bit, 1u << bit, 0};
    InputSnapshot pad{};
    OnKeyInput({}, PlatGetTime(), &keys, &pad);
}

// The pointer and the keys through the input handlers: the hovered region
// the script reads in each frame, then the confirm that ends its loop.
TEST_F(FxGameTest, PointerAndKeysPickRegionsIntoTheScriptsVariables) {
    WriteStart(kPollScript);
    ASSERT_EQ(InitGame({}, "START"), 1);
    Frame();
    ASSERT_EQ(gRegion.active, 1u);
    EXPECT_EQ(gRegion.value, 0x12345678u);
    struct Step {
        const char* what;
        std::function<void()> act;
        int16_t hover;
        int col, row;
    } steps[] = {
        {"pointer over id 1", [] { OnMouseMove(100, 100, 0); }, 1, 0, 0},
        {"pointer over id 3, disabled", [] { OnMouseMove(500, 100, 0); }, 0, 0, 0},
        {"pointer over id 4", [] { OnMouseMove(799, 0, 0); }, 4, 0, 0},
        {"pointer over no region", [] { OnMouseMove(700, 400, 0); }, 0, 0, 0},
        {"pointer off the map", [] { OnMouseMove(-1, 10, 0); }, 0, 0, 0},
        {"a key with nothing hovered selects the first cell", [] { PressKey(KEY_DOWN); }, 1, 0, 1},
        {"right: the same row", [] { PressKey(KEY_RIGHT); }, 2, 12, 1},
        {"right: the next rows from the right", [] { PressKey(KEY_RIGHT); }, 2, 5, 3},
        {"down: the column, then the rows below from the left", [] { PressKey(KEY_DOWN); }, 4, 9,
         5},
        {"down: nothing below, the selection stays", [] { PressKey(KEY_DOWN); }, 4, 9, 5},
        {"up: the nearest row above from the right", [] { PressKey(KEY_UP); }, 2, 5, 3},
        {"left: the same row", [] { PressKey(KEY_LEFT); }, 1, 2, 3},
        {"left: the rows above from the left", [] { PressKey(KEY_LEFT); }, 1, 0, 1},
        {"left: no row above, the rows below", [] { PressKey(KEY_LEFT); }, 1, 2, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(gRegion.hover, s.hover);
        if (s.col || s.row) {
            EXPECT_EQ(gRegion.col, s.col);
            EXPECT_EQ(gRegion.row, s.row);
        }
        Frame();
        EXPECT_EQ(gScriptVars.v[21], s.hover);
        EXPECT_EQ(gScriptVars.v[20], 0);
    }
    PressKey(KEY_RETURN);
    Frame();
    EXPECT_EQ(gScriptVars.v[20], 1);
    Frame();
    EXPECT_EQ(gScriptVars.v[22], 1); // the picked region: the script went on with it
    EXPECT_EQ(gRegion.active, 0u);
    ReleaseGame();
}

// The loader refuses what it cannot use at its own size, and the grid moves
// with no enabled cell stay at (0, 0).
TEST_F(FxGameTest, RegionTablesAreCheckedBeforeUse) {
    WriteStart("idle:\nOP_NEXT_FRAME\nOP_JUMP idle\n");
    ASSERT_EQ(InitGame({}, "START"), 1);
    kit::TblSource bad = RoomTable();
    bad.varIndex[7] = 3000;
    kit::TblSource unterminated = RoomTable();
    unterminated.image = "roommapxy";
    kit::TblSource shortFile = RoomTable();
    shortFile.truncateTo = 1320;
    kit::TblSource noMap = RoomTable();
    noMap.image = "nomap";
    kit::TblSource notEight = RoomTable();
    notEight.image = "pict"; // a 24-bit picture, not a map
    std::vector<kit::ChipEntry> extra = FxChipEntries(RoomTable());
    extra.push_back({"BADVAR.tbl", kit::BuildTbl(bad)});
    extra.push_back({"NONUL.tbl", kit::BuildTbl(unterminated)});
    extra.push_back({"SHORT.tbl", kit::BuildTbl(shortFile)});
    extra.push_back({"NOMAP.tbl", kit::BuildTbl(noMap)});
    extra.push_back({"PIC.tbl", kit::BuildTbl(notEight)});
    kit::Bytes pic = kit::BuildQip({kit::DrawSolid(10, 10, 0, 0, 0x808080)}, 24);
    extra.push_back({"pict.msk", pic});
    ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", extra), 1);
    struct Case {
        const char* file;
        int loads;
    } cases[] = {{"ROOM.tbl", 1},  {"BADVAR.tbl", 0}, {"NONUL.tbl", 0},   {"SHORT.tbl", 0},
                 {"NOMAP.tbl", 0}, {"PIC.tbl", 0},    {"MISSING.tbl", 0}, {"FOURTEENCHARS.tbl", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        gRegion.hover = 3;
        EXPECT_EQ(LoadRegionTbl(c.file, CHIP_ARCHIVE), c.loads);
        EXPECT_EQ(gRegion.active, uint32_t(c.loads));
        EXPECT_EQ(gRegion.mask != nullptr, c.loads == 1);
        EXPECT_EQ(GetRegionAt(100, 100), 0); // variable 30 is 0
        if (c.loads) {
            EXPECT_EQ(gRegion.hover, 3); // kept by the load
        }
    }
    // Nothing enabled: every move gives 0 and leaves the selection at (0, 0).
    ASSERT_EQ(LoadRegionTbl("ROOM.tbl", CHIP_ARCHIVE), 1);
    gScriptVars = {};
    gRegion.hover = 2;
    gRegion.col = 5;
    gRegion.row = 3;
    EXPECT_EQ(MoveRegionUp(), 2); // the selected cell's id, enabled or not
    gRegion.hover = 0;
    for (auto move : {MoveRegionUp, MoveRegionDown, MoveRegionLeft, MoveRegionRight}) {
        EXPECT_EQ(move(), 0);
        EXPECT_EQ(gRegion.col, 0);
        EXPECT_EQ(gRegion.row, 0);
    }
    ReleaseGame();
}

// The state section of a save, without its tick.
kit::Bytes StateOf(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    kit::Bytes bytes;
    EXPECT_EQ(kit::ReadFileBytes(path, &bytes), 1) << path;
    return kit::Bytes(bytes.begin() + 4, bytes.end());
}

std::vector<uint32_t> SlotPixels(int32_t slot) {
    std::vector<uint32_t> out;
    Surface* s = GetSlotSurface(slot);
    if (s == nullptr) {
        return out;
    }
    for (int y = 0; y < s->height; y++) {
        for (int x = 0; x < s->width; x++) {
            out.push_back(gfxtest::PixelRgb(slot, x, y));
        }
    }
    return out;
}

// A save made while a looping effect runs, rain falls and the script polls a
// region table loads back to the same effect frames, region map and state
// section; the return to the title then stops the effect, so a later save
// holds no running instance.
TEST_F(FxGameTest, ASaveDuringEffectsRainAndARegionWaitLoadsBackTheSame) {
    WriteStart(std::string(R"(
        OP_BG 0, 0, 0, 0, "BG01"
        OP_EFFECT_LOAD 0, 0, "spark"
        OP_EFFECT_START 0, 2, 1, 100, 120, 700
        OP_WEATHER 2, 0, 1
    )") + kPollScript);
    ASSERT_EQ(InitGame({}, "START"), 1);
    for (int i = 0; i < 20; i++) {
        Frame();
    }
    ASSERT_EQ(gRegion.active, 1u);
    ASSERT_EQ(gWeather.active, 1u);
    ASSERT_NE(gEffectSet->anim[0], nullptr);
    OnMouseMove(250, 50, 0);
    Frame();
    ASSERT_EQ(gScriptVars.v[21], 2);
    gMsg.isRead = 1; // what a load makes of the message state
    ASSERT_EQ(SaveGame(1, 0), 1);
    std::vector<std::vector<uint32_t>> frames;
    for (int f = 0; f < 4; f++) {
        frames.push_back(SlotPixels(SLOT_EFFECT + f));
    }
    std::vector<uint8_t> map(gRegion.mask, gRegion.mask + 800 * 600);
    WeatherState weather = gWeather;

    ASSERT_EQ(ResetGame(), 1);
    for (const EffectInstance& inst : gEffectSet->inst) {
        EXPECT_EQ(inst.active, 0u);
    }
    EXPECT_EQ(gEffectSet->anim[0], nullptr);
    EXPECT_EQ(GetSlotSurface(SLOT_EFFECT), nullptr);
    EXPECT_EQ(gRegion.active, 0u);
    EXPECT_EQ(gWeather.active, 0u);
    Frame();
    ASSERT_EQ(SaveGame(3, 0), 1);
    kit::Bytes title = StateOf(GetSaveFilePath(3, 0));

    ASSERT_EQ(LoadGame(1, 0), 1);
    ASSERT_EQ(SaveGame(2, 0), 1);
    EXPECT_EQ(StateOf(GetSaveFilePath(2, 0)), StateOf(GetSaveFilePath(1, 0)));
    for (int f = 0; f < 4; f++) {
        EXPECT_EQ(SlotPixels(SLOT_EFFECT + f), frames[size_t(f)]) << f;
    }
    ASSERT_EQ(gRegion.active, 1u);
    EXPECT_EQ(std::vector<uint8_t>(gRegion.mask, gRegion.mask + 800 * 600), map);
    EXPECT_EQ(memcmp(gWeather.particles, weather.particles, sizeof weather.particles), 0);
    EXPECT_EQ(gEffectSet->inst[2].active, 1u);
    // The loaded game goes on (after the load's transition): the pointer
    // still picks, the effect still loops.
    OnMouseMove(50, 50, 0);
    for (int i = 0; i < 40; i++) {
        Frame();
    }
    EXPECT_EQ(gScriptVars.v[21], 1);
    for (int i = 0; i < 100; i++) {
        Frame();
    }
    EXPECT_EQ(gEffectSet->inst[2].active, 1u);
    // Back to the title: the loop from the loaded save does not run on.
    ASSERT_EQ(ResetGame(), 1);
    Frame();
    ASSERT_EQ(SaveGame(4, 0), 1);
    kit::Bytes later = StateOf(GetSaveFilePath(4, 0));
    EXPECT_EQ(gEffectSet->inst[2].active, 0u);
    ASSERT_EQ(later.size(), title.size());
    // The effect record: just before the save lock, the variables and the title.
    size_t effectAt = later.size() - SAVE_TITLE_BYTES - 2 * GAME_VAR_COUNT - 4 - EFFECT_SAVE_SIZE;
    kit::Bytes saved = StateOf(GetSaveFilePath(1, 0));
    EXPECT_EQ(kit::GetU32(saved, effectAt + 51 + 24 * 2 + 8), 1u);
    for (size_t i = 0; i < EFFECT_INST_COUNT; i++) {
        EXPECT_EQ(kit::GetU32(later, effectAt + 51 + 24 * i + 8), 0u) << i;
    }
    ReleaseGame();
}

} // namespace
