#include <functional>

#include "base/errtext.h"
#include "scene/effects.h"
#include "scene/screenfx.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "scene/trans.h"
#include "script/script_fixture.h"
#include "script/script_timer.h"
#include "text/fulltext.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

const std::string kUndefined = "未定義の命令を検出しました";
const std::string kEndOfScript = "スクリプトの終端に到達しました";
const std::string kDamaged = "スクリプトが壊れています";

// Handlers that stand in for real instructions: they read a layout and continue.
OpResult TestOpU8(ScriptCtx& ctx) { // opcode, u8, trailing byte
    OperandReader r = BeginOperands();
    ReadU8(r);
    SkipTrailingByte(r);
    return FinishStandIn(r, ctx, OP_CONTINUE);
}

OpResult TestOpStrEnd(ScriptCtx& ctx) { // opcode, string; ends the frame
    OperandReader r = BeginOperands();
    ReadStr(r);
    return FinishStandIn(r, ctx, OP_END_FRAME);
}

int gIfCount = 0;
OpResult TestOpIf(ScriptCtx& ctx) { // opcode, s16 variable, trailing byte
    OperandReader r = BeginOperands();
    ReadVarIndex(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gIfCount++;
    gScript.pc = r.pos;
    return OP_CONTINUE;
}

TEST_F(ScriptTest, UndefinedInstructionShowsItsBoxAndQuits) {
    WriteArchive({{"START", {0x00}}});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    int result = 0;
    std::string err = RunFrame(&result);
    EXPECT_EQ(result, 1);
    EXPECT_NE(err.find(kScriptErrorCaption + std::string("[START]") + kUndefined),
              std::string::npos)
        << err;
    EXPECT_EQ(gQuit.quitConfirmed, 1);
    EXPECT_EQ(DrainMessages(), 1);
    EXPECT_EQ(gScript.pc, 0u);
    EXPECT_EQ(gScript.lastOpcode, 0x00);
}

TEST_F(ScriptTest, EveryUnassignedOpcodeIsUndefined) {
    for (int op :
         {0x00, 0x0d, 0x20, 0x29, 0x40, 0x5a, 0x6f, 0x80, 0x8f, 0xb0, 0xb9, 0xdf, 0xe6, 0xfe}) {
        // After a no-op, so that the line's offset is the instruction's, not 0.
        kit::Bytes script = Asm("OP_NOP2");
        script.push_back(static_cast<uint8_t>(op));
        WriteArchive({{"START", script}});
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
        ResetQuitState();
        std::string err = RunFrame();
        EXPECT_NE(err.find(kUndefined), std::string::npos) << op;
        // Beside the box, one line says where, for the game's maker.
        char line[96];
        snprintf(line, sizeof line,
                 "tessivon: the script START.qsc has no instruction at 0x0002: its byte there, "
                 "0x%02x, starts none\n",
                 op);
        EXPECT_NE(err.find(line), std::string::npos) << err;
        EXPECT_EQ(gScript.lastOpcode, op);
        DrainMessages();
    }
}

TEST_F(ScriptTest, EndOfScriptDuringATransitionWaitsForItsEnd) {
    // A stand-in transition instruction starts a transition and continues, so
    // the end of the file is met while it runs.
    gOpHandlers[0x4a] = [](ScriptCtx&) {
        gTrans.active = 1;
        gScript.pc++;
        return OP_CONTINUE;
    };
    WriteArchive({{"START", {0x4a, 0xFF}}});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    std::string err = RunFrame();
    EXPECT_NE(err.find("[START]" + kEndOfScript), std::string::npos) << err;
    EXPECT_EQ(gQuit.quitConfirmed, 0);
    EXPECT_EQ(DrainMessages(), 0);
    // The gate holds the script while the transition runs.
    EXPECT_EQ(RunFrame(), "");
    gTrans.active = 0;
    err = RunFrame();
    EXPECT_NE(err.find("[START]" + kEndOfScript), std::string::npos) << err;
    EXPECT_EQ(gQuit.quitConfirmed, 1);
    EXPECT_EQ(DrainMessages(), 1);
}

TEST_F(ScriptTest, SkippingDismissesACompleteMessageAndRunsOn) {
    WriteArchive({{"START", {0x00}}});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    gMsg.waiting = 1;
    gMsg.active = 1;
    EXPECT_EQ(RunFrame(), ""); // not complete: still waiting
    gMsg.complete = 1;
    EXPECT_EQ(RunFrame(), ""); // complete, but no skip
    gMsg.readSkip = 1;
    EXPECT_NE(RunFrame().find(kUndefined), std::string::npos);
    EXPECT_EQ(gMsg.waiting, 0);
    EXPECT_EQ(gMsg.active, 0);
}

TEST_F(ScriptTest, InstructionsThatContinueRunInTheSameFrame) {
    gOpHandlers[0x23] = TestOpU8; // stands for the voice instruction
    gOpHandlers[0x27] = TestOpU8; // the second voice instruction leaves the record alone
    gOpHandlers[0x41] = TestOpStrEnd;
    WriteArchive({{"START",
                   {0x06, 5, 0, 0, 0,  // jump over nothing to 5
                    0x23, 1, 0,        // "voice"
                    0x27, 2, 0,        // "voice 2"
                    0x41, 'h', 'i', 0, // "text": ends the frame
                    0x00}}});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    int result = 0;
    EXPECT_EQ(RunFrame(&result), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(gScript.pc, 15u);
    EXPECT_EQ(gScript.lastOpcode, 0x41);
    // The record seen by the text instruction was the voice's, not the second one's.
    gOpHandlers[0x41] = [](ScriptCtx& ctx) {
        EXPECT_EQ(gScript.lastOpcode, 0x23);
        return TestOpStrEnd(ctx);
    };
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    RunFrame();
}

TEST_F(ScriptTest, ConditionalsRunBeforeDispatch) {
    gOpHandlers[OP_IF] = TestOpIf;
    WriteArchive({{"START", {0x01, 5, 0, 0, 0x01, 6, 0, 0, 0x00}}});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    gIfCount = 0;
    EXPECT_NE(RunFrame().find(kUndefined), std::string::npos);
    EXPECT_EQ(gIfCount, 2);
    EXPECT_EQ(gScript.pc, 8u);
}

TEST_F(ScriptTest, DamagedScriptsAreFatalErrors) {
    gOpHandlers[0x41] = TestOpStrEnd;
    gOpHandlers[0x23] = TestOpU8;
    gOpHandlers[OP_IF] = TestOpIf;
    // The last-opcode record is not written by the instruction that failed.
    struct Case {
        const char* what;
        kit::Bytes script;
        uint8_t lastOpcode;
    } cases[] = {
        {"string without its NUL", {0x41, 'a', 'b'}, 0x77},
        {"operand past the end", {0x23}, 0x77},
        {"trailing byte missing", {0x23, 1}, 0x77},
        {"jump outside the script", {0x06, 0x40, 0, 0, 0}, 0x77},
        {"jump operand cut", {0x06, 0x00, 0x00}, 0x77},
        {"variable index outside 0..2999", {0x01, 0xB8, 0x0B, 0}, 0x77}, // 3000
        {"negative variable index", {0x01, 0xFF, 0xFF, 0}, 0x77},
        {"running off the end", {0x23, 1, 0}, 0x23},
        {"empty script", {}, 0x77},
    };
    for (const Case& c : cases) {
        WriteArchive({{"START", c.script}});
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1) << c.what;
        ResetQuitState();
        gScript.lastOpcode = 0x77;
        int result = 1;
        std::string err = RunFrame(&result);
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_NE(err.find(kScriptErrorCaption + std::string("[START]") + kDamaged),
                  std::string::npos)
            << c.what << ": " << err;
        EXPECT_EQ(gQuit.quitConfirmed, 1) << c.what;
        EXPECT_EQ(gScript.lastOpcode, c.lastOpcode) << c.what;
        EXPECT_EQ(DrainMessages(), 1) << c.what;
    }
}

// Beside the box, one line names the script, the offset and name of the
// instruction and why, for the game's maker: every check of the operand
// reader and the instructions, and a run off the script's end, which names
// the instruction that went on past it.
TEST_F(ScriptTest, ADamagedScriptsLineSaysWhereAndWhy) {
    const std::string head = "tessivon: the script START.qsc is damaged at ";
    struct Case {
        const char* source;
        std::string line; // after head
    } cases[] = {
        {"OP_NOP2\nOP_CHOICE 2\n.item 1, \"a\", 0, 1, 9\n",
         "0x0002 (OP_CHOICE): its second item runs past the end of the script"},
        {"OP_CHOICE 1\n.item 1, \"a\", 0, 1, 3, 1, 3000, 0, 0\n",
         "0x0000 (OP_CHOICE): its first item names v3000, outside v0..v2999"},
        {"OP_CHOICE 5", "0x0000 (OP_CHOICE): it has choice count 5, outside 0..4"},
        {"OP_LOAD_ANM 7, 0, 0, 0, \"a\"", "0x0000 (OP_LOAD_ANM): it has layer 7, outside 0..3"},
        {"OP_TRACK_START 0, 100, 0", "0x0000 (OP_TRACK_START): it has track 100, outside 0..99"},
        {"OP_PART_POS 0, 99, 0, 0, 0", "0x0000 (OP_PART_POS): it has part 99, outside 0..98"},
        {"OP_SPRITE_SHOW 3, 1", "0x0000 (OP_SPRITE_SHOW): it has sprite 3, outside 0..2"},
        {"OP_TRANS 46, 0", "0x0000 (OP_TRANS): it has transition kind 46, outside 0..45"},
        {"OP_SE_STOP -1", "0x0000 (OP_SE_STOP): it has channel -1, outside 0..4"},
        {"OP_WEATHER 1, 2, 0", "0x0000 (OP_WEATHER): it has weather density 2, outside 0..1"},
        {"OP_BG 0, 0, 0, 0, \"ABCDEFGHIJKL\"",
         "0x0000 (OP_BG): it has a name of 12 bytes, more than 11"},
        {"OP_SE 0, 0, 0, 0, 0, 10, 0, \"ABCDEFGHIJKL\"",
         "0x0000 (OP_SE): it has a sound name of 16 bytes, more than 15 with its extension"},
        {"OP_VAR 1, -1, 0, 1", "0x0000 (OP_VAR): it names v-1, outside v0..v2999"},
        {"OP_JUMP 0x40", "0x0000 (OP_JUMP): it leads to 0x0040, outside the script's 0x0005 bytes"},
        {"OP_NOP2\nOP_TEXT 1, 0, \"ab\"\n.cut 5",
         "0x0002 (OP_TEXT): it has a string that runs past the end of the script"},
        {"OP_NOP2\nOP_NOP2\n.cut 1",
         "0x0002 (OP_NOP2): it ends past the end of the script (its last byte is missing)"},
        {"OP_NOP2\nOP_VAR 1, 1, 0, 1",
         "0x0002 (OP_VAR): it goes on past the end of the script, where no instruction follows"},
        {"", "0x0000 (its end): the script goes on past its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        WriteArchive({{"START", Asm(c.source)}});
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
        ResetQuitState();
        int result = 1;
        std::string err = RunFrame(&result);
        EXPECT_EQ(result, 0);
        EXPECT_NE(err.find(kScriptErrorCaption + std::string("[START]") + kDamaged),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(head + c.line + "\n"), std::string::npos) << err;
        DrainMessages();
    }
    // Bytes written by hand: a sound effect's volume on channel 9.
    WriteArchive({{"START", {0x28, 0x09, 0x05, 0x00}}});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    ResetQuitState();
    std::string err = RunFrame();
    EXPECT_NE(err.find(head + "0x0000 (OP_SE_VOLUME): it has channel 9, outside 0..4\n"),
              std::string::npos)
        << err;
    DrainMessages();
}

// A lip-sync layer held by a variable is read when the voice runs: one
// outside the layers is found then, and named as one written in the script.
TEST_F(ScriptTest, ADamagedOperandFromAVariableIsNamedWhenRead) {
    gScriptVars.v[100] = 9;
    WriteArchive({{"START", Asm("OP_NOP2\nOP_VOICE 1, 100, 0, 0, \"v\"\nOP_END_GAME\n")}});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    std::string err = RunFrame();
    EXPECT_NE(err.find("tessivon: the script START.qsc is damaged at 0x0002 (OP_VOICE): it has "
                       "layer 9, outside 0..3\n"),
              std::string::npos)
        << err;
    DrainMessages();
    gScriptVars.v[100] = 0;
}

// A fatal error marks the run failed when its box shows. Once the quit is
// decided, the boxes of a damaged script and of a file that cannot be opened
// stay silent and the run's status is left alone (the quit ends in order);
// the undefined instruction's box still shows, and marks it.
TEST_F(ScriptTest, AFatalErrorMarksTheRunFailedOnlyWhenItsBoxShows) {
    struct Case {
        const char* what;
        kit::Bytes script;
        bool boxAfterQuit;
    } cases[] = {
        {"a damaged script", {0x06, 0x40, 0, 0, 0}, false}, // a jump outside the script
        {"a script that cannot be opened", Asm("OP_GOTO_SCRIPT \"NOSCRIPT\"\n"), false},
        {"an undefined instruction", {0x00}, true},
    };
    for (const Case& c : cases) {
        for (bool quitFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (quitFirst ? ", after the quit" : ""));
            WriteArchive({{"START", c.script}});
            ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
            ResetQuitState();
            if (quitFirst) {
                QuitGame(WND_MAIN);
            }
            std::string err = RunFrame();
            bool shown = err.find(kScriptErrorCaption) != std::string::npos;
            EXPECT_EQ(shown, !quitFirst || c.boxAfterQuit) << err;
            EXPECT_EQ(gQuit.fatalError, shown ? 1 : 0);
            EXPECT_EQ(gQuit.quitConfirmed, 1);
            DrainMessages();
        }
    }
}

} // namespace
