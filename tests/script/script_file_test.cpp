#include "script/script_fixture.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

TEST(RotateByte, RotatesBothWaysModuloEight) {
    struct Case {
        int direction;
        uint8_t in;
        int count;
        uint8_t out;
    } cases[] = {
        {ROTATE_LEFT, 0x81, 1, 0x03},  {ROTATE_RIGHT, 0x81, 1, 0xC0}, {ROTATE_RIGHT, 0x04, 2, 0x01},
        {ROTATE_RIGHT, 0x01, 2, 0x40}, {ROTATE_LEFT, 0xC0, 2, 0x03},  {7, 0x01, 2, 0x40},
        {ROTATE_LEFT, 0x12, 8, 0x12},  {ROTATE_LEFT, 0x12, 9, 0x24},  {ROTATE_RIGHT, 0x12, 0, 0x12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RotateByte(c.direction, c.in, c.count), c.out)
            << int(c.in) << " dir " << c.direction << " by " << c.count;
    }
    for (int b = 0; b < 256; b++) {
        uint8_t v = static_cast<uint8_t>(b);
        EXPECT_EQ(RotateByte(ROTATE_RIGHT, RotateByte(ROTATE_LEFT, v, 2), 2), v);
    }
}

TEST_F(ScriptTest, LoadsAndDecodesFromTheArchive) {
    kit::Bytes plain = {0x00, 0x12, 0xFF, 0x80, 0x7F};
    WriteArchive({{"START", plain}});
    ASSERT_EQ(LoadScript("RIO.ARC", "start"), 1);
    ASSERT_EQ(gScript.size, plain.size());
    EXPECT_EQ(memcmp(gScript.buffer, plain.data(), plain.size()), 0);
    EXPECT_EQ(gScript.pc, 0u);
    EXPECT_STREQ(gScript.name, "start");
    EXPECT_EQ(gScript.brand, 0);
}

TEST_F(ScriptTest, LooseFileWinsOverTheArchive) {
    WriteArchive({{"START", {0x01}}});
    WriteLoose("START", {0x02, 0x03});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    ASSERT_EQ(gScript.size, 2u);
    EXPECT_EQ(gScript.buffer[0], 0x02);
    // Without an archive only a loose file can load.
    ASSERT_EQ(LoadScript(nullptr, "START"), 1);
    EXPECT_EQ(LoadScript("", "OTHER"), 0);
    EXPECT_EQ(gScript.buffer, nullptr);
}

TEST_F(ScriptTest, FailedLoadLeavesNoScript) {
    WriteArchive({{"START", {0xFF}}});
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    EXPECT_EQ(LoadScript("RIO.ARC", "MISSING"), 0);
    EXPECT_EQ(gScript.buffer, nullptr);
    int result = -1;
    EXPECT_EQ(RunFrame(&result), "");
    EXPECT_EQ(result, 0);
    // A name that cannot be recorded cannot be loaded (or returned to).
    EXPECT_EQ(LoadScript("RIO.ARC", "ABCDEFGHIJKLMNOP"), 0);
}

// A game save keeps 12 bytes of the running script's name: a longer name
// (possible only for a loose file) or an empty one names no script, so every
// script that runs can be saved and loaded back.
TEST_F(ScriptTest, ScriptNamesFitTheGameSave) {
    struct Case {
        std::string name;
        int loads;
    };
    const Case cases[] = {
        {"A", 1},
        {std::string(12, 'L'), 1},
        {std::string(13, 'L'), 0},
        {std::string(15, 'L'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLoose(c.name, {0xFF});
        EXPECT_EQ(LoadScript("RIO.ARC", c.name.c_str()), c.loads);
        EXPECT_EQ(gScript.buffer != nullptr, c.loads == 1);
        uint32_t size = 0;
        EXPECT_EQ(FindScriptSize("RIO.ARC", c.name.c_str(), &size), c.loads);
    }
    WriteLoose("", {0xFF}); // a file named ".qsc"
    EXPECT_EQ(LoadScript("RIO.ARC", ""), 0);
    // A call into a script of a long name is refused as well.
    ASSERT_EQ(LoadScript("RIO.ARC", "A"), 1);
    EXPECT_EQ(CallScript(std::string(13, 'L').c_str()), 0);
    EXPECT_EQ(gCallStack.depth, 0u);
}

TEST_F(ScriptTest, BrandFlagFollowsTheLoadedName) {
    WriteArchive({{"brand", {0xFF}}, {"START", {0xFF}}});
    ASSERT_EQ(LoadScript("RIO.ARC", "BRAND"), 1);
    EXPECT_EQ(gScript.brand, 1);
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    EXPECT_EQ(gScript.brand, 0);
}

TEST_F(ScriptTest, EightNestedCallsReturnToEachCaller) {
    std::map<std::string, kit::Bytes> scripts;
    for (int i = 0; i <= 9; i++) {
        scripts["S" + std::to_string(i)] = kit::Bytes(20, static_cast<uint8_t>(i));
    }
    WriteArchive(scripts);
    ASSERT_EQ(LoadScript("RIO.ARC", "S0"), 1);
    for (int i = 0; i < CALL_STACK_DEPTH; i++) {
        gMsg.scriptNo = 100 + i;
        gScript.pc = static_cast<uint32_t>(i + 1); // the instruction after the call
        ASSERT_EQ(CallScript(("S" + std::to_string(i + 1)).c_str()), 1) << i;
        EXPECT_EQ(gCallStack.depth, static_cast<uint32_t>(i + 1));
        EXPECT_EQ(gMsg.scriptNo, 100 + i); // the caller's number stays in force
        EXPECT_EQ(gScript.pc, 0u);
    }
    // The ninth call is refused and changes nothing.
    gScript.pc = 17;
    EXPECT_EQ(CallScript("S9"), 0);
    EXPECT_EQ(gCallStack.depth, 8u);
    EXPECT_STREQ(gScript.name, "S8");
    EXPECT_EQ(gScript.pc, 17u);

    for (int i = CALL_STACK_DEPTH - 1; i >= 0; i--) {
        gMsg.scriptNo = 999;
        ASSERT_EQ(ReturnScript(), 1) << i;
        EXPECT_STREQ(gScript.name, ("S" + std::to_string(i)).c_str());
        EXPECT_EQ(gScript.pc, static_cast<uint32_t>(i + 1));
        EXPECT_EQ(gMsg.scriptNo, 100 + i);
        EXPECT_EQ(gScript.buffer[0], static_cast<uint8_t>(i));
    }
    EXPECT_EQ(ReturnScript(), 0);
    EXPECT_EQ(gCallStack.depth, 0u);
}

TEST_F(ScriptTest, FailedCallAndReturn) {
    WriteArchive({{"A", {0xFF}}});
    ASSERT_EQ(LoadScript("RIO.ARC", "A"), 1);
    EXPECT_EQ(CallScript("MISSING"), 0);
    EXPECT_EQ(gCallStack.depth, 0u);

    ASSERT_EQ(LoadScript("RIO.ARC", "A"), 1);
    ASSERT_EQ(CallScript("A"), 1);
    // The caller's file has gone: the return fails, yet the frame is popped.
    std::filesystem::remove(tmp_ / "RIO.ARC");
    EXPECT_EQ(ReturnScript(), 0);
    EXPECT_EQ(gCallStack.depth, 0u);
}

TEST_F(ScriptTest, ReturnReadsTheCallersFileAgain) {
    WriteLoose("CALLER", kit::Bytes(10, 0x11));
    WriteLoose("CALLEE", {0xFF});
    ASSERT_EQ(LoadScript("RIO.ARC", "CALLER"), 1);
    gScript.pc = 4;
    ASSERT_EQ(CallScript("CALLEE"), 1);
    WriteLoose("CALLER", kit::Bytes(10, 0x22));
    ASSERT_EQ(ReturnScript(), 1);
    EXPECT_EQ(gScript.pc, 4u);
    EXPECT_EQ(gScript.buffer[4], 0x22);
}

} // namespace
