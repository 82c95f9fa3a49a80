// Random and cut scripts: whatever the bytes, the interpreter ends each frame
// without reading outside the script, and reports damage as a fatal error.
#include <random>

#include "base/errtext.h"
#include "scene/trans.h"
#include "script/script_fixture.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"

namespace {

// Stand-in instructions with the operand shapes real ones have.
OpResult FuzzOpFixed(ScriptCtx& ctx) { // u8, s16, u16, trailing byte; continues
    OperandReader r = BeginOperands();
    ReadU8(r);
    ReadS16(r);
    ReadU16(r);
    SkipTrailingByte(r);
    return FinishStandIn(r, ctx, OP_CONTINUE);
}

OpResult FuzzOpString(ScriptCtx& ctx) { // s8, string; ends the frame
    OperandReader r = BeginOperands();
    ReadS8(r);
    ReadStr(r);
    return FinishStandIn(r, ctx, OP_END_FRAME);
}

OpResult FuzzOpIf(ScriptCtx& ctx) { // u8, var, var, s32 skip from the next instruction
    OperandReader r = BeginOperands();
    uint8_t cond = ReadU8(r);
    ReadVarIndex(r);
    ReadVarIndex(r);
    int32_t skip = ReadS32(r);
    SkipTrailingByte(r);
    uint64_t target = uint64_t{r.pos} + static_cast<uint64_t>(int64_t{skip});
    if (cond & 1) {
        CheckTarget(r, target);
    }
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScript.pc = (cond & 1) ? static_cast<uint32_t>(target) : r.pos;
    return OP_CONTINUE;
}

OpResult FuzzOpVar(ScriptCtx& ctx) { // var index, trailing byte
    OperandReader r = BeginOperands();
    ReadVarIndex(r);
    SkipTrailingByte(r);
    return FinishStandIn(r, ctx, OP_CONTINUE);
}

class FuzzTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        OpHandler jump = gOpHandlers[0x06]; // the real jump
        OpHandler shapes[] = {FuzzOpFixed, FuzzOpString, jump, FuzzOpVar};
        for (int op = 2; op < 0xff; op++) {
            if (op % 3 != 0) { // a third keep their real handler, or none
                gOpHandlers[op] = shapes[op % 4];
            }
        }
        gOpHandlers[OP_IF] = FuzzOpIf;
        gOpHandlers[0x02] = FuzzOpFixed;
        gOpHandlers[0x04] = FuzzOpString;
        gOpHandlers[0x05] = FuzzOpVar;
    }
    // Loads the bytes as START and runs a few frames.
    void RunBytes(const kit::Bytes& plain) {
        WriteLoose("START", plain);
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
        ResetQuitState();
        gTrans = {};
        for (int frame = 0; frame < 4 && gScript.buffer != nullptr; frame++) {
            testing::internal::CaptureStderr();
            RunScript(WND_MAIN, INPUT_MODE_MOUSE, 1000);
            testing::internal::GetCapturedStderr();
            ASSERT_LE(gScript.pc, gScript.size);
        }
        DrainMessages();
    }
};

TEST_F(FuzzTest, RandomScriptsNeverCrashOrHang) {
    std::mt19937 rng(20261212);
    for (int round = 0; round < 300; round++) {
        kit::Bytes plain(1 + rng() % 48);
        for (uint8_t& b : plain) {
            b = static_cast<uint8_t>(rng());
        }
        RunBytes(plain);
    }
}

TEST_F(FuzzTest, EveryCutOfAScriptIsHandled) {
    kit::Bytes whole = {0x01, 1,    5,   0,   6, 0, 3, 0, 0, 0, 0, // conditional skipping 3 bytes
                        0x02, 1,    2,   0,   3, 0, 0,             // fixed instruction
                        0x06, 0x16, 0,   0,   0,                   // jump to the next byte
                        0x05, 4,    0,   0,                        // variable instruction
                        0x04, 1,    'a', 'b', 0,                   // string, ends the frame
                        0xff};
    for (size_t n = 0; n <= whole.size(); n++) {
        RunBytes(kit::Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
    }
}

TEST_F(FuzzTest, ALoopWithoutAFrameEndStillEndsTheFrame) {
    RunBytes({0x06, 0, 0, 0, 0}); // jumps to itself
    EXPECT_EQ(gQuit.quitConfirmed, 0);
    EXPECT_EQ(gScript.pc, 0u);
}

} // namespace
