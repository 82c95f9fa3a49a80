// tessivon-kit asm's reading of a script as the game will read it: every
// line the game would call damaged is refused with its file and line, and
// --list gives every line's offset in the script.
#include "kit/kit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tool_fixture.h"

namespace {

using kittool::ToolFixture;

// Appended to the first case of each group only; the other cases are matched as a prefix through
// find, so they may leave this suffix off and still pass.
const std::string kDamaged = ": the game would call the script damaged";
// Used for the 255-byte limit shared by OP_BGM, OP_VOICE and OP_VOICE2, where the check counts the
// name with its extension added.
const std::string k252(252, 'a'); // 256 bytes with ".ogg": one more than a sound name keeps

// Every refusal, each in a script that is whole but for it: the line, and
// what is said after "line N: ".
TEST_F(ToolFixture, AsmRefusesWhatTheGameCallsDamagedWithFileAndLine) {
    // Each source is whole apart from one fault. Line is 1-based and counts comment and blank
    // lines too. Said is searched for as a substring right after "path: line N: ", so an entry may
    // give only the opening of the message.
    const struct {
        std::string source;
        int line;
        std::string said;
    } cases[] = {
        // A choice's count and its items.
        {"OP_NOP2\nOP_CHOICE 2\n.item 1, \"a\", 0, 1, 9\nOP_END_GAME", 2,
         "OP_CHOICE 2 has 1 .item line after it: a count and its items must agree"},
        {"OP_CHOICE 1\n.item 1, \"a\", 0, 1, 9\n.item 2, \"b\", 0, 1, 9\nOP_END_GAME", 3,
         ".item past its OP_CHOICE's count: a count and its items must agree"},
        {"OP_NOP2\n.item 1, \"a\", 0, 1, 9\nOP_END_GAME", 2,
         ".item without an OP_CHOICE before it"},
        {"OP_CHOICE 1\nl: .item 1, \"a\", 0, 1, 9\nOP_JUMP l", 1,
         "OP_CHOICE 1 has 0 .item lines after it"},
        // The last instruction.
        {"OP_NOP2\n; the end\nOP_TEXT 1, 0, \"a\"\n", 3,
         "OP_TEXT ends the script, and the game would go on past its end" + kDamaged +
             " (end it with OP_END_GAME, OP_JUMP, OP_RETURN, OP_GOTO_SCRIPT or OP_END_OF_FILE)"},
        {"OP_CALL_SCRIPT \"B\"", 1, "OP_CALL_SCRIPT ends the script"},
        {"OP_NOP2\nl: OP_CHOICE 1\n.item 1, \"a\", 0, 1, 6, l\n", 2, "OP_CHOICE ends the script"},
        // A message id twice.
        {"OP_TEXT 5, 0, \"a\"\nOP_CHOICE 1\n.item 5, \"b\", 0, 1, 9\nOP_END_GAME", 3,
         "message id 5 is used before, on line 1: each message and choice keeps its read mark "
         "by an id of its own"},
        {"OP_NAMED_TEXT 7, 0, 0, \"n\", \"a\"\nOP_APPEND_TEXT 7, \"b\"\nOP_END_GAME", 2,
         "message id 7 is used before, on line 1"},
        // Ranges.
        {"OP_LOAD_ANM 4, 0, 0, 0, \"a\"\nOP_END_GAME", 1,
         "operand 'layer' is 4, outside 0..3" + kDamaged},
        {"OP_NOP2\nOP_TRACK_END 0, -1, 0\nOP_END_GAME", 2, "operand 'track' is -1, outside 0..99"},
        {"OP_TRACK_START 4, 0, 0\nOP_END_GAME", 1, "operand 'layer' is 4, outside 0..3"},
        {"OP_TRACK_STOP 0, 100, 0\nOP_END_GAME", 1, "operand 'track' is 100, outside 0..99"},
        {"OP_PART_POS 0, 99, 0, 0, 0\nOP_END_GAME", 1, "operand 'part' is 99, outside 0..98"},
        {"OP_SPRITE_ZOOM 3, 100\nOP_END_GAME", 1, "operand 'sprite' is 3, outside 0..2"},
        {"OP_SPRITE_SHOW -1, 1\nOP_END_GAME", 1, "operand 'sprite' is -1, outside 0..2"},
        {"OP_SPRITE_ADD 3, 1\nOP_END_GAME", 1, "operand 'sprite' is 3, outside 0..2"},
        {"OP_SPRITE_OVERLAY_SHOW 3, 1\nOP_END_GAME", 1, "operand 'sprite' is 3, outside 0..2"},
        {"OP_MOVE 4, 0, 0, 0, 0\nOP_END_GAME", 1, "operand 'layer' is 4, outside 0..3"},
        {"OP_ZOOM_ANIM -1, 100, 0\nOP_END_GAME", 1, "operand 'layer' is -1, outside 0..3"},
        {"OP_TRANS 46, 100\nOP_END_GAME", 1, "operand 'kind' is 46, outside 0..45"},
        {"OP_SE_VOLUME 5, 10\nOP_END_GAME", 1, "operand 'channel' is 5, outside 0..4"},
        {"OP_SE_STOP -1\nOP_END_GAME", 1, "operand 'channel' is -1, outside 0..4"},
        {"OP_CHOICE -1\nOP_END_GAME", 1, "operand 'count' is -1, outside 0..4"},
        {"OP_WEATHER 1, 2, 0\nOP_END_GAME", 1, "operand 'density' is 2, outside 0..1"},
        {"OP_VOICE 0, 4, 0, 0, \"v\"\nOP_END_GAME", 1, "operand 'layer' is 4, outside 0..3"},
        {"OP_VOICE 0, 0, 100, 0, \"v\"\nOP_END_GAME", 1, "operand 'track' is 100, outside 0..99"},
        // Variable numbers.
        {"OP_IF 3, 3000, 0, e\ne: OP_END_GAME", 1,
         "operand 'left' names v3000, outside v0..v2999" + kDamaged},
        {"OP_IF 0x13, 0, -1, e\ne: OP_END_GAME", 1, "operand 'right' names v-1"},
        {"OP_VAR 2, 3000, 0, 1\nOP_END_GAME", 1, "operand 'variable' names v3000"},
        {"OP_VAR 1, 0, 1, 3000\nOP_END_GAME", 1, "operand 'value' names v3000"},
        {"OP_VAR 4, 0, 0, -1\nOP_END_GAME", 1, "operand 'value' names v-1"},
        {"OP_TIMER_TEST -1\nOP_END_GAME", 1, "operand 'variable' names v-1"},
        {"OP_SKIP_TO_VAR 3000\nOP_END_GAME", 1, "operand 'variable' names v3000"},
        {"OP_REGION_READ 0, 3000\nOP_END_GAME", 1, "operand 'hovered' names v3000"},
        {"OP_REGION_READ -1, 0\nOP_END_GAME", 1, "operand 'clicked' names v-1"},
        {"OP_LOAD_ANM 0, 3000, 0, 1, \"a\"\nOP_END_GAME", 1, "operand 'x' names v3000"},
        {"OP_BG 0, 3000, 0, 2, \"a\"\nOP_END_GAME", 1, "operand 'y' names v3000"},
        {"OP_SPRITE 0, 0, -1, 0, 1, \"a\"\nOP_END_GAME", 1, "operand 'y' names v-1"},
        {"OP_OVERLAY_PIC 1, 3000, 0, \"a\"\nOP_END_GAME", 1, "operand 'x' names v3000"},
        {"OP_SMALL_SCREEN 0, -1, 0, 2, \"a\"\nOP_END_GAME", 1, "operand 'y' names v-1"},
        {"OP_VOICE 2, 0, 3000, 0, \"v\"\nOP_END_GAME", 1, "operand 'track' names v3000"},
        {"OP_CHOICE 1\n.item 1, \"a\", 1, 3000, 9\nOP_END_GAME", 2,
         "operand 'enabled' names v3000"},
        {"OP_CHOICE 1\n.item 1, \"a\", 0, 1, 3, 2, -1, 0, 0\nOP_END_GAME", 2,
         "operand 'variable' names v-1"},
        {"OP_CHOICE 1\n.item 1, \"a\", 0, 1, 3, 0, 0, 1, 3000\nOP_END_GAME", 2,
         "operand 'value' names v3000"},
        // Names too long for their records.
        {"OP_CHOICE 1\n.item 1, \"a\", 0, 1, 7, \"" + std::string(262, 'S') + "\"\nOP_END_GAME", 2,
         "operand 'script' has 262 bytes, more than the 261 its record keeps" + kDamaged},
        {"OP_BG 0, 0, 0, 0, \"ABCDEFGHIJKL\"\nOP_END_GAME", 1,
         "operand 'name' has 12 bytes, more than the 11 its record keeps"},
        {"OP_LOAD_ANM 0, 0, 0, 0, \"ABCDEFGHIJKL\"\nOP_END_GAME", 1, "operand 'name' has 12"},
        {"OP_SPRITE 0, 0, 0, 0, 0, \"ABCDEFGHIJKL\"\nOP_END_GAME", 1, "operand 'name' has 12"},
        {"OP_RULE_MASK \"ABCDEFGHIJKL\"\nOP_END_GAME", 1, "operand 'name' has 12"},
        {"OP_OVERLAY_PIC 0, 0, 0, \"ABCDEFGHIJKL\"\nOP_END_GAME", 1, "operand 'name' has 12"},
        {"OP_SMALL_SCREEN 0, 0, 0, 0, \"ABCDEFGHIJKL\"\nOP_END_GAME", 1, "operand 'name' has 12"},
        {"OP_SPRITE_OVERLAY 0, 0, 0, \"ABCDEFGHIJKL\"\nOP_END_GAME", 1, "operand 'name' has 12"},
        {"OP_LOAD_FIL \"ABCDEFGHIJKL\"\nOP_END_GAME", 1, "operand 'name' has 12"},
        {"OP_EFFECT_LOAD 0, 1, \"ABCDEFGHI\"\nOP_END_GAME", 1,
         "operand 'name' has 9 bytes, more than the 8"},
        {"OP_REGION_TABLE \"ABCDEFGHIJ\"\nOP_END_GAME", 1,
         "operand 'name' has 10 bytes, more than the 9"},
        {"OP_SE 0, 0, 0, 0, 0, 10, 0, \"ABCDEFGHIJKL\"\nOP_END_GAME", 1,
         "operand 'name' has 16 bytes with its extension, more than the 15 its record keeps"},
        {"OP_BGM 0, 0, \"" + k252 + "\"\nOP_END_GAME", 1,
         "operand 'name' has 256 bytes with its extension, more than the 255"},
        {"OP_VOICE 0, -1, 0, 0, \"" + k252 + "\"\nOP_END_GAME", 1, "operand 'name' has 256"},
        {"OP_VOICE2 0, \"" + k252 + "\"\nOP_END_GAME", 1, "operand 'name' has 256"},
        // Labels outside the script.
        {"OP_JUMP end\nend:", 1,
         "operand 'target' leads to 0x0005, outside the script's 0x0005 "
         "bytes" +
             kDamaged},
        {"OP_IF 3, 0, 0, end\nOP_END_GAME\nend:", 1, "operand 'skip' leads to 0x000c"},
        {"OP_CHOICE 1\n.item 1, \"a\", 0, 1, 6, end\nOP_END_GAME\nend:", 2,
         "operand 'target' leads to 0x0011"},
    };
    // The same S.tsa and S.qsc paths are reused for every case. The check that no output exists
    // therefore also depends on no earlier case having written S.qsc.
    for (const auto& c : cases) {
        // Names the failing source in gtest's report, since every case shares one loop body.
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(kit::WriteFileText(Path("S.tsa"), c.source));
        // Exit status 1 is the refusal. The line below then checks that the refusal names this
        // file and this line.
        EXPECT_EQ(Run("asm " + Path("S.tsa") + " " + Path("S.qsc")), 1);
        std::string said = Path("S.tsa") + ": line " + std::to_string(c.line) + ": " + c.said;
        EXPECT_NE(Output().find(said), std::string::npos) << said << "\n" << Output();
        // A refused script must leave no output file behind, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(Path("S.qsc")));
    }
}

// Every refusal is said, one line each; a script that keeps to what the game
// keeps is written.
TEST_F(ToolFixture, AsmSaysEveryRefusalAndWritesAWholeScript) {
    ASSERT_TRUE(kit::WriteFileText(Path("S.tsa"), "OP_TRANS 46, 0\nOP_TEXT 1, 0, \"a\"\n"
                                                  "OP_TEXT 1, 0, \"b\"\n"));
    EXPECT_EQ(Run("asm " + Path("S.tsa") + " " + Path("S.qsc")), 1);
    for (const std::string& said :
         {Path("S.tsa") + ": line 1: operand 'kind' is 46",
          Path("S.tsa") + ": line 3: message id 1 is used before, on line 2",
          Path("S.tsa") + ": line 3: OP_TEXT ends the script"}) {
        // Every refusal line is prefixed with the tool's name, "tessivon-kit: ".
        EXPECT_NE(Output().find("tessivon-kit: " + said), std::string::npos) << Output();
    }
    // The same script with every fault undone: 45 is the top of the kind range, the ids become 1
    // and 2, and OP_END_GAME ends it. It must then assemble with exit 0 and print nothing at all.
    ASSERT_TRUE(kit::WriteFileText(Path("S.tsa"), "OP_TRANS 45, 0\nOP_TEXT 1, 0, \"a\"\n"
                                                  "OP_TEXT 2, 0, \"b\"\nOP_END_GAME\n"));
    EXPECT_EQ(Run("asm " + Path("S.tsa") + " " + Path("S.qsc")), 0) << Output();
    EXPECT_EQ(Output(), "");
    EXPECT_TRUE(std::filesystem::exists(Path("S.qsc")));
}

// --list: every instruction, item and raw byte line with its offset (as the
// game's line about a damaged script gives it), its file and line, and its
// text; labels alone, comments and directives take no bytes and no line.
// A refused script is listed too, so that its lines can be found.
TEST_F(ToolFixture, AsmListGivesEveryLinesOffset) {
    ASSERT_TRUE(kit::WriteFileText(Path("L.tsa"), "; a comment\n"
                                                  "top:\n"
                                                  "    OP_SCRIPT_NO 1   ; its number\n"
                                                  "    OP_CHOICE 1\r\n"
                                                  "    .item 2, \"あ\", 0, 1, 6, top\n"
                                                  "next: OP_NOP2\n"
                                                  ".trail 0\n"
                                                  ".byte 0x8d, 0x00\n"
                                                  "    OP_JUMP top\n"));
    // With --list on a whole script, the listing is the only output and the .qsc is still written.
    EXPECT_EQ(Run("asm " + Path("L.tsa") + " " + Path("L.qsc") + " --list"), 0) << Output();
    std::string file = Path("L.tsa");
    // The offsets follow from each line's size. OP_SCRIPT_NO 1 is 4 bytes (0x0000 to 0x0004) and
    // OP_CHOICE 1 is 3 (to 0x0007). The .item is 14 bytes (to 0x0015) and OP_NOP2 is 2 (to
    // 0x0017). .trail adds nothing, .byte adds 2 (to 0x0019), and OP_JUMP follows. The text keeps
    // its own trailing comment and leading label but drops its indent and the "\r".
    EXPECT_EQ(Output(), "0x0000  " + file + ":3  OP_SCRIPT_NO 1   ; its number\n" + "0x0004  " +
                            file + ":4  OP_CHOICE 1\n" + //
                            "0x0007  " + file + ":5  .item 2, \"あ\", 0, 1, 6, top\n" + "0x0015  " +
                            file + ":6  next: OP_NOP2\n" + //
                            "0x0017  " + file + ":8  .byte 0x8d, 0x00\n" + "0x0019  " + file +
                            ":9  OP_JUMP top\n");
    EXPECT_TRUE(std::filesystem::exists(Path("L.qsc")));

    // Refused because OP_CHOICE 2 has only one .item, and its .item is also the last line.
    ASSERT_TRUE(kit::WriteFileText(Path("D.tsa"), "OP_NOP2\nOP_CHOICE 2\n"
                                                  ".item 1, \"a\", 0, 1, 9\n"));
    EXPECT_EQ(Run("asm " + Path("D.tsa") + " " + Path("D.qsc") + " --list"), 1);
    // rfind with position 0 only matches at the start of the output. So the full listing must come
    // first, with the refusal messages after it. The offsets run 0x0000, 0x0002, 0x0005, since
    // OP_NOP2 is 2 bytes and OP_CHOICE 2 is 3.
    EXPECT_EQ(Output().rfind("0x0000  " + Path("D.tsa") + ":1  OP_NOP2\n0x0002  " + Path("D.tsa") +
                                 ":2  OP_CHOICE 2\n0x0005  " + Path("D.tsa") +
                                 ":3  .item 1, \"a\", 0, 1, 9\n",
                             0),
              0u)
        << Output();
    // Listing a refused script still writes no output file.
    EXPECT_FALSE(std::filesystem::exists(Path("D.qsc")));
}

// The opening of `ops` says what asm refuses, from the table it checks by.
TEST_F(ToolFixture, OpsSaysWhatIsRefusedAsDamaged) {
    // With no arguments, ops prints an opening text and then the op table.
    ASSERT_EQ(Run("ops"), 0) << Output();
    std::string out = Output();
    // The intro is everything before the first table row, which starts "0x01 " on its own line. If
    // no such row exists, npos makes substr keep the whole output.
    std::string intro = out.substr(0, out.find("\n0x01 "));
    // Newlines become spaces so that a phrase wrapped across lines in the intro still matches as
    // one string.
    std::string flat;
    for (char c : intro) {
        flat += c == '\n' ? ' ' : c;
    }
    // Each phrase mirrors a group of refusals tested above: the same ranges, name limits, choice
    // and id rules, and ending instructions.
    for (const char* said :
         {"a variable number outside v0..v2999", "a label outside the script",
          "a layer outside 0..3", "a track outside 0..99", "a part outside 0..98",
          "a sprite outside 0..2", "a transition kind outside 0..45", "a channel outside 0..4",
          "a choice count outside 0..4", "a weather density outside 0..1",
          "11 bytes (OP_LOAD_ANM, OP_BG, OP_SPRITE, OP_RULE_MASK, OP_OVERLAY_PIC, OP_LOAD_FIL, "
          "OP_SMALL_SCREEN and OP_SPRITE_OVERLAY)",
          "261 bytes (.item's script)",
          "255 bytes (OP_BGM, OP_VOICE and OP_VOICE2) or 15 bytes (OP_SE) once .ogg is added",
          "an OP_CHOICE whose count and .item lines differ",
          "a message id used twice in a script (OP_TEXT, OP_NAMED_TEXT, OP_APPEND_TEXT and .item",
          "anything but OP_END_GAME, OP_JUMP, OP_RETURN, OP_GOTO_SCRIPT or OP_END_OF_FILE"}) {
        EXPECT_NE(flat.find(said), std::string::npos) << said << "\n" << intro;
    }
    // Only the part from "An operand the game cannot keep" onward is held to the width limit.
    std::string damage = intro.substr(intro.find("An operand the game cannot keep"));
    // Each line is measured from one newline to the next. Text after the last newline is not
    // measured, and intro ends just before "\n0x01 ".
    for (size_t at = 0, end; (end = damage.find('\n', at)) != std::string::npos; at = end + 1) {
        EXPECT_LE(end - at, 91u) << damage.substr(at, end - at);
    }
}

} // namespace
