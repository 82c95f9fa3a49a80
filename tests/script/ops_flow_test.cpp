// The conditional, the variable instruction, jumps and moves between scripts.
#include "base/errtext.h"
#include "base/random.h"
#include "scene/trans.h"
#include "script/ops.h"
#include "script/script_fixture.h"
#include "base/vars.h"
#include "text/face.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

// The head of the line printed when a script cannot be opened; each case appends the script's name
// and the rest of that box text.
const std::string kFileOpen = "messagebox: スクリプト実行エラー: ファイル[";

// Variables and the transition record are cleared before each test, since an active transition
// holds the script and values would otherwise carry over between tests.
class FlowTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        gScriptVars = {};
        gTrans = {};
    }
    // Assembles source, loads it as START and runs one frame.
    std::string RunSource(const std::string& source, int* result = nullptr) {
        // Each call rewrites the archive with START alone, so within one test a later call
        // replaces the earlier script while the variables keep their values.
        WriteArchive({{"START", Asm(source)}});
        EXPECT_EQ(LoadScript("RIO.ARC", "START"), 1);
        return RunFrame(result);
    }
};

// The table implies codes 1 to 6 test >=, <=, ==, !=, > and < on signed 16-bit values. Code 0, 7
// and 15 are never taken, and bits 5..7 are ignored.
TEST_F(FlowTest, ConditionsCompareSignedValues) {
    struct Case {
        int condition;
        int16_t left;
        int16_t right;
        bool taken; // the instruction after the conditional runs
    } cases[] = {
        {1, 7, 7, true},    {1, 6, 7, false},  {2, 7, 7, true},  {2, 8, 7, false},
        {3, 7, 7, true},    {3, -7, 7, false}, {4, 7, 7, false}, {4, 7, -7, true},
        {5, 8, 7, true},    {5, 7, 7, false},  {6, -1, 0, true}, {6, 0, -1, false},
        {0x23, 7, 7, true}, // bits 5..7 are ignored
        {0xE3, 7, 7, true}, {0, 7, 7, false},  {7, 7, 7, false}, {15, 1, 0, false},
    };
    for (const Case& c : cases) {
        for (bool rightIsVar : {false, true}) {
            gScriptVars.v[5] = c.left;
            gScriptVars.v[6] = c.right;
            gScriptVars.v[100] = 0;
            // Bit 0x10 makes the right operand a variable index. It then names v6, which holds the
            // same right value, so both forms must agree.
            int cond = c.condition | (rightIsVar ? 0x10 : 0);
            int right = rightIsVar ? 6 : c.right;
            // A true condition falls through to the OP_VAR. A false one skips to the label. For
            // example, condition 1 with 6 vs 7 is false, so v100 stays 0.
            std::string source = "OP_IF " + std::to_string(cond) + ", 5, " + std::to_string(right) +
                                 ", skip\n"
                                 "OP_VAR 1, 100, 0, 1\n"
                                 "skip: OP_NEXT_FRAME\n";
            EXPECT_EQ(RunSource(source), "");
            EXPECT_EQ(gScriptVars.v[100], c.taken ? 1 : 0)
                << "condition " << cond << " " << c.left << " vs " << c.right;
        }
    }
}

TEST_F(FlowTest, SkipCountsAreRelativeToTheNextInstruction) {
    // A false conditional with skip 0 goes on like a true one; a negative skip
    // goes back (here into a loop that counts to 3).
    std::string source = "OP_IF 3, 1, 1, 0\n"         // 0 == 1 is false, skip 0
                         "loop: OP_VAR 2, 10, 0, 1\n" // v10 += 1
                         "OP_IF 1, 10, 3, loop\n"     // v10 >= 3, else back to loop
                         "OP_NEXT_FRAME\n";
    // v1 is 0, so the first conditional compares 0 with the constant 1 and is false. Its skip of 0
    // lands on the next instruction anyway.
    gScriptVars.v[1] = 0;
    EXPECT_EQ(RunSource(source), "");
    // The loop adds 1 three times, 0 to 1 to 2 to 3. It leaves only when v10 >= 3 holds, so a
    // wrong skip base would loop or stop early.
    EXPECT_EQ(gScriptVars.v[10], 3);
}

TEST_F(FlowTest, VariableOperationsWrapIn16Bits) {
    struct Case {
        int op;
        int16_t target;
        int16_t value;
        int16_t expected;
    } cases[] = {
        {1, 5, -9, -9},     {2, 32767, 1, -32768}, {3, -32768, 1, 32767},
        {2, -5, -5, -10},   {5, -7, -3, -1}, // the remainder takes the dividend's sign
        {5, 7, -3, 1},      {5, -7, 3, -1},        {5, 9, 0, 9}, // divisor 0 changes nothing
        {5, -32768, -1, 0},                                      // never traps
        {6, 1234, 0, 1234},                                      // random with 0 changes nothing
        {7, 11, 3, 11}, // unknown operations change nothing
        {-1, 11, 3, 11},
    };
    // Operation 1 sets, 2 adds, 3 subtracts and 5 takes the remainder, all wrapping in 16 bits.
    // For example, 32767 + 1 gives -32768, and -32768 % -1 gives 0 rather than trapping.
    for (const Case& c : cases) {
        for (bool valueIsVar : {false, true}) {
            gScriptVars.v[20] = c.target;
            gScriptVars.v[21] = c.value;
            int value = valueIsVar ? 21 : c.value;
            std::string source = "OP_VAR " + std::to_string(c.op) + ", 20, " +
                                 (valueIsVar ? "1" : "0") + ", " + std::to_string(value) +
                                 "\nOP_NEXT_FRAME\n";
            EXPECT_EQ(RunSource(source), "");
            EXPECT_EQ(gScriptVars.v[20], c.expected)
                << "op " << c.op << " " << c.target << ", " << c.value;
        }
    }
}

TEST_F(FlowTest, RandomAndIndirectOperations) {
    // The random operation draws from the process-wide generator.
    SeedRandom(42);
    int32_t a = NextRandom();
    int32_t b = NextRandom();
    EXPECT_EQ(a, static_cast<int32_t>(((42u * 214013u + 2531011u) >> 16) & 0x7FFF));
    // Reseeding replays the same two draws. The first goes to v30 as a % 100, and the second to
    // v31 as b % -7 under C's sign rule.
    SeedRandom(42);
    EXPECT_EQ(RunSource("OP_VAR 6, 30, 0, 100\nOP_VAR 6, 31, 0, -7\nOP_NEXT_FRAME\n"), "");
    EXPECT_EQ(gScriptVars.v[30], a % 100);
    EXPECT_EQ(gScriptVars.v[31], b % -7);

    // Indirect: a constant value names the variable; a variable value names
    // the variable that names it.
    gScriptVars.v[40] = 41;
    gScriptVars.v[41] = 555;
    // OP_VAR 4 with a constant gives v50 = v[41] = 555. With variable 40 it gives v51 = v[v[40]] =
    // v[41] = 555.
    EXPECT_EQ(RunSource("OP_VAR 4, 50, 0, 41\nOP_VAR 4, 51, 1, 40\nOP_NEXT_FRAME\n"), "");
    EXPECT_EQ(gScriptVars.v[50], 555);
    EXPECT_EQ(gScriptVars.v[51], 555);
}

TEST_F(FlowTest, ClearingTouchesOnlyTheGameVariablesAndStopsSkipping) {
    for (int i = 0; i < SCRIPT_VAR_COUNT; i++) {
        gScriptVars.v[i] = 3;
    }
    gMsg.skip = 1;
    gMsg.readSkip = 1;
    // Clearing zeroes v0..v999 and keeps v1000 upward. It also drops both skip flags and never
    // checks the out-of-range target.
    EXPECT_EQ(RunSource("OP_VAR 0, 9999, 0, 0\nOP_NEXT_FRAME\n"), ""); // target ignored
    EXPECT_EQ(gScriptVars.v[0], 0);
    EXPECT_EQ(gScriptVars.v[999], 0);
    EXPECT_EQ(gScriptVars.v[1000], 3);
    EXPECT_EQ(gScriptVars.v[2999], 3);
    EXPECT_EQ(gMsg.skip, 0);
    EXPECT_EQ(gMsg.readSkip, 0);
}

TEST_F(FlowTest, ChangingTheTvFrameLayoutRedrawsTheWindows) {
    gFace.composed = 1;
    gMsg.redraw = 0;
    // SetUp left v994 at 0, so writing 0 is no change and nothing is redrawn. Writing 2 then
    // clears the composed face and asks for a message redraw.
    EXPECT_EQ(RunSource("OP_VAR 1, 994, 0, 0\nOP_NEXT_FRAME\n"), ""); // no change
    EXPECT_EQ(gFace.composed, 1);
    EXPECT_EQ(gMsg.redraw, 0);
    EXPECT_EQ(RunSource("OP_VAR 1, 994, 0, 2\nOP_NEXT_FRAME\n"), "");
    EXPECT_EQ(gFace.composed, 0);
    EXPECT_EQ(gMsg.redraw, 1);
}

TEST_F(FlowTest, VariableIndexesOutsideTheVariablesAreDamage) {
    // Each source names a variable outside v0..v2999. These are a bad target, a variable-valued
    // operand of 3000, an indirect constant of -2, and conditional operands on the left and on a
    // right variable.
    for (const char* source :
         {"OP_VAR 1, 3000, 0, 1\n", "OP_VAR 2, -1, 0, 1\n", "OP_VAR 1, 5, 1, 3000\n",
          "OP_VAR 4, 5, 0, -2\n", "OP_IF 3, 3000, 0, 0\n", "OP_IF 0x13, 0, 3000, 0\n"}) {
        ResetQuitState();
        int result = 1;
        std::string err = RunSource(std::string(source) + "OP_NEXT_FRAME\n", &result);
        EXPECT_EQ(result, 0) << source;
        EXPECT_NE(err.find("スクリプトが壊れています"), std::string::npos) << source << err;
        DrainMessages();
    }
    // Clearing and unknown operations do not use their operands.
    ResetQuitState();
    // Operation 9 is unknown, so its out-of-range operands are never read and the frame ends
    // normally.
    EXPECT_EQ(RunSource("OP_VAR 9, 3000, 1, 5000\nOP_NEXT_FRAME\n"), "");
}

TEST_F(FlowTest, JumpsAndScriptChanges) {
    WriteArchive({{"START", Asm("OP_JUMP over\n"
                                "OP_VAR 1, 1, 0, 99\n"
                                "over: OP_SCRIPT_NO 7\n"
                                "OP_CALL_SCRIPT \"SUB\"\n"
                                "OP_VAR 1, 2, 0, 22\n"
                                "OP_GOTO_SCRIPT \"LAST\"\n")},
                  {"SUB", Asm("OP_SCRIPT_NO 8\nOP_VAR 1, 3, 0, 33\nOP_RETURN\n")},
                  {"LAST", Asm("OP_VAR 1, 4, 0, 44\nOP_NEXT_FRAME\n")}});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    // All of this runs in one frame. The jump skips v1 = 99, and the call runs SUB and returns to
    // set v2. The goto then replaces the script without pushing, so the depth ends at 0.
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gScriptVars.v[1], 0);
    EXPECT_EQ(gScriptVars.v[2], 22);
    EXPECT_EQ(gScriptVars.v[3], 33);
    EXPECT_EQ(gScriptVars.v[4], 44);
    EXPECT_EQ(gMsg.scriptNo, 7); // the return brought the caller's number back
    EXPECT_STREQ(gScript.name, "LAST");
    EXPECT_EQ(gCallStack.depth, 0u);
}

TEST_F(FlowTest, FailedScriptChangesAreFatal) {
    struct Case {
        const char* source;
        const char* shown;
    } cases[] = {
        {"OP_GOTO_SCRIPT \"NOPE\"\n", "NOPE"},
        {"OP_CALL_SCRIPT \"NOPE\"\n", "NOPE"},
        {"OP_RETURN\n", "START"}, // no caller: the running script is named
    };
    for (const Case& c : cases) {
        ResetQuitState();
        int result = 1;
        std::string err = RunSource(c.source, &result);
        EXPECT_EQ(result, 0) << c.source;
        EXPECT_NE(err.find(kFileOpen + c.shown + "]がオープンできません"), std::string::npos)
            << c.source << err;
        EXPECT_EQ(gQuit.quitConfirmed, 1);
        EXPECT_EQ(DrainMessages(), 1);
    }
    // A ninth nested call fails like a missing script.
    std::map<std::string, kit::Bytes> scripts;
    // S calls itself until the stack holds 8 callers. The ninth call reports S as a file that
    // cannot be opened, and the depth stays at 8.
    scripts["START"] = Asm("OP_CALL_SCRIPT \"S\"\n");
    scripts["S"] = Asm("OP_CALL_SCRIPT \"S\"\n");
    WriteArchive(scripts);
    ResetQuitState();
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    std::string err = RunFrame();
    EXPECT_NE(err.find(kFileOpen + "S]"), std::string::npos) << err;
    EXPECT_EQ(gCallStack.depth, 8u);
}

TEST_F(FlowTest, EndGameWaitsForATransition) {
    // A stand-in transition instruction starts one inside the frame.
    gOpHandlers[OP_TRANS] = [](ScriptCtx&) {
        gTrans.active = 1;
        gScript.pc++;
        return OP_CONTINUE;
    };
    WriteArchive({{"START", {OP_TRANS, OP_END_GAME}}});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    // While the transition runs, the end-game instruction holds without quitting. Once it clears,
    // the next frame quits and posts exactly one message.
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gQuit.quitConfirmed, 0);
    EXPECT_EQ(gScript.pc, 1u);
    gTrans.active = 0;
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gQuit.quitConfirmed, 1);
    EXPECT_EQ(gScript.pc, 1u); // never moves past it
    EXPECT_EQ(DrainMessages(), 1);
}

} // namespace
