// The region instructions against the game's clickable-region table: the
// table loaded from CHIP.ARC, the read polled once per frame, the cancel
// that frees it, and a missing table as a fatal error.
#include "script/effect_ops_fixture.h"

#include "game/region.h"
#include "kit/arc.h"
#include "kit/fx.h"
#include "base/vars.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "script/script_blocks.h"

namespace {

class RegionOpsTest : public EffectOpsTest {
  protected:
    void SetUp() override {
        EffectOpsTest::SetUp();
        FreeRegionTbl();
    }
    void TearDown() override {
        FreeRegionTbl();
        EffectOpsTest::TearDown();
    }
    // A chip archive with a region table "ROOM" whose map "roommap" is 8 x 4:
    // ids 1 (left half) and 2 (right half); id 1 enabled by variable 10, id 2
    // by 11.
    void WriteRegionChip() {
        kit::TblSource t;
        t.image = "roommap";
        t.varIndex[0] = 10;
        t.varIndex[1] = 11;
        kit::Bytes ids(32);
        for (size_t i = 0; i < ids.size(); i++) {
            ids[i] = i % 8 < 4 ? 1 : 2;
        }
        kit::ArcTypeSource tbl{"tbl", {{"ROOM", kit::BuildTbl(t)}}};
        kit::ArcTypeSource msk{"msk", {{"roommap", kit::BuildRegionMap(8, 4, ids)}}};
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / "CHIP.ARC", kit::BuildArc({tbl, msk})), 1);
    }
};

TEST_F(RegionOpsTest, RegionReadPollsOncePerFrameAndAMissingTableIsFatal) {
    WriteRegionChip();
    gScriptVars.v[10] = 1;
    Load("OP_REGION_TABLE \"ROOM\"\n"
         "poll:\n"
         "OP_REGION_READ 20, 21\n"
         "OP_IF 3, 20, 0, picked\n" // nothing clicked: poll again
         "OP_JUMP poll\n"
         "picked:\n"
         "OP_REGION_FREE 0\n"
         "OP_REGION_TABLE \"NOROOM\"\n");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gRegion.active, 1u);
    EXPECT_STREQ(gRegion.file, "ROOM.tbl");
    EXPECT_EQ(gRegion.maskWidth, 8u);
    EXPECT_EQ(GetRegionAt(1, 1), 1);
    EXPECT_EQ(GetRegionAt(6, 1), 0); // id 2: variable 11 is 0
    uint32_t pollPc = gScript.pc;
    gRegion.hover = 1;
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gScript.pc, pollPc); // the loop ended the frame at the read again
    EXPECT_EQ(gScriptVars.v[21], 1);
    gRegion.clicked = -1;
    gRegion.hover = 2;
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gScriptVars.v[20], -1);
    EXPECT_EQ(gScriptVars.v[21], 2);
    EXPECT_EQ(gRegion.active, 1u);
    // The cancel leaves the loop: the table is freed and the next one is missing.
    int result = 1;
    std::string err = RunFrame(&result);
    EXPECT_EQ(gRegion.active, 0u);
    EXPECT_EQ(result, 0);
    EXPECT_NE(err.find("ファイル[NOROOM.tbl]がオープンできません"), std::string::npos) << err;
    EXPECT_EQ(DrainMessages(), 1);
}

} // namespace
