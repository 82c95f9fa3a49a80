// The message text's arithmetic: characters and bytes, the layout of a chunk
// into line segments, the typewriter's speed table and the size modes.
#include <gtest/gtest.h>

#include <string>

#include "text/msg.h"

namespace {

TEST(MsgLayout, CountMsgBytesTakesWholeCharacters) {
    struct Case {
        const char* text;
        int n, bytes;
    } cases[] = {
        {"ABC", 2, 2},
        {"ABC", 9, 3},               // stops at the NUL
        {"\x82\xA0\x82\xA2X", 2, 4}, // two double-byte characters
        {"\\nA", 1, 2},              // a line break is one character
        {"\\xA", 1, 2},              // so is a backslash with any byte after it
        {"A\\", 2, 2},               // a backslash at the end is one byte
        {"\x82", 1, 1},              // a lead byte at the end
        {"\x82 ", 1, 1},             // a lead byte before a byte that cannot trail it
        {"\x95\x5C"
         "n",
         1, 2}, // trail byte 0x5C belongs to its character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountMsgBytes(c.text, c.n), c.bytes) << c.text << " " << c.n;
    }
}

TEST(MsgLayout, SegmentsTable) {
    struct Case {
        const char* what;
        std::string chunk;
        int col, lineBytes;
        MsgSegment want;
    } cases[] = {
        {"fits", "ABCD", 0, 48, {4, 4, 0, 0}},
        {"line break", "AB\\nCD", 0, 48, {2, 4, 1, 2}},
        {"cut at the room", "ABCDEF", 44, 48, {4, 4, 1, 0}},
        {"double-byte character with one byte of room", "AB\x82\xA0X", 45, 48, {2, 2, 1, 0}},
        {"exact fill then a break: one break", "ABCD\\nEF", 44, 48, {4, 6, 1, 2}},
        {"trail byte 0x5C then n is no break",
         "\x95\x5C"
         "nA",
         0,
         48,
         {4, 4, 0, 0}},
        {"trail byte 0x5C, then a real break", "\x95\x5C\\nA", 0, 48, {2, 4, 1, 2}},
        {"no room at all", "AB", 48, 48, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        MsgSegment s = NextMsgSegment(c.chunk.data(), int32_t(c.chunk.size()), c.col, c.lineBytes);
        EXPECT_EQ(s.segLen, c.want.segLen) << c.what;
        EXPECT_EQ(s.next, c.want.next) << c.what;
        EXPECT_EQ(s.lineEnds, c.want.lineEnds) << c.what;
        EXPECT_EQ(s.breakBytes, c.want.breakBytes) << c.what;
    }
}

TEST(MsgLayout, SpeedTable) {
    struct Case {
        int speed, stepFrames, frames, shown;
        MsgStep want;
    } cases[] = {
        {0, 1, 1, 0, {1, 1}},   {0, 5, 1, 3, {0, 1}}, {0, 6, 1, 3, {1, 1}},  {0, 6, 8, 3, {1, 6}},
        {0, 2, 6, 3, {1, 6}},   {1, 2, 1, 3, {0, 1}}, {1, 3, 1, 3, {1, 1}},  {1, 4, 4, 3, {1, 3}},
        {2, 1, 1, 3, {1, 1}},   {2, 5, 5, 3, {1, 5}}, {3, 1, 1, 3, {1, -1}}, {4, 99, 8, 0, {0, 0}},
        {-1, 99, 8, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        MsgStep s = GetMsgStep(c.speed, c.stepFrames, c.frames, c.shown);
        EXPECT_EQ(s.due, c.want.due) << c.speed << " " << c.stepFrames << " " << c.frames;
        if (s.due && c.want.due) {
            EXPECT_EQ(s.chars, c.want.chars) << c.speed << " " << c.frames;
        }
    }
}

TEST(MsgLayout, SizeModes) {
    MsgMetrics m0 = GetMsgMetrics(0), m1 = GetMsgMetrics(1), m2 = GetMsgMetrics(2);
    EXPECT_EQ(m0.cellW * 100 + m0.cellH, 1122);
    EXPECT_EQ(m0.lineBytes * 10 + m0.lines, 483);
    EXPECT_EQ(m1.cellW * 100 + m1.cellH, 1632);
    EXPECT_EQ(m1.lineBytes * 10 + m1.lines, 322);
    EXPECT_EQ(m2.cellW * 100 + m2.cellH, 816);
    EXPECT_EQ(m2.lineBytes * 10 + m2.lines, 663);
    for (MsgMetrics m : {m0, m1, m2}) {
        EXPECT_EQ(m.pitch, m.cellH + 4);
    }
    // A size mode outside 0..2 (from a script or a save) is mode 0.
    for (int mode : {-1, 3, 1000}) {
        MsgMetrics m = GetMsgMetrics(mode);
        EXPECT_EQ(m.cellW, 11);
        EXPECT_EQ(m.lines, 3);
    }
}

} // namespace
