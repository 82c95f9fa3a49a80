#include "platform/plat_text.h"

#include <gtest/gtest.h>

TEST(PlatText, ConvertsJapaneseBothWays) {
    const char* sjis = "\x93\xfa\x96\x7b\x8c\xea ABC"; // "日本語 ABC"
    EXPECT_EQ(PlatCp932ToUtf8(sjis), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ABC");
    EXPECT_EQ(PlatUtf8ToCp932("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ABC"), sjis);
}

TEST(PlatText, TrailByteBackslashStaysPartOfTheCharacter) {
    // "ソ" is 0x83 0x5C in code page 932.
    EXPECT_EQ(PlatCp932ToUtf8("\x83\x5c"), "\xe3\x82\xbd");
    EXPECT_EQ(PlatUtf8ToCp932("\xe3\x82\xbd"), "\x83\x5c");
}

TEST(PlatText, MicrosoftMappingsOfTheCodePage) {
    EXPECT_EQ(PlatCp932ToUtf8("\x81\x60"), "\xef\xbd\x9e"); // full-width tilde
    EXPECT_EQ(PlatUtf8ToCp932("\xe3\x80\x9c"), "\x81\x60"); // wave dash maps to it
    EXPECT_EQ(PlatCp932ToUtf8("\x87\x40"), "\xe2\x91\xa0"); // NEC special: circled 1
}

TEST(PlatText, InvalidCp932BytesBecomeReplacementCharacters) {
    const std::string fffd = "\xef\xbf\xbd";
    EXPECT_EQ(PlatCp932ToUtf8("a\x80z"), "a" + fffd + "z");
    // A lead byte with a trail byte that is not one: only the lead is replaced.
    EXPECT_EQ(PlatCp932ToUtf8("\x81\x20x"), fffd + " x");
    // A lead byte cut off at the end.
    EXPECT_EQ(PlatCp932ToUtf8("ab\x82"), "ab" + fffd);
    EXPECT_EQ(PlatCp932ToUtf8("\xfd\xfe\xff"), fffd + fffd + fffd);
    EXPECT_EQ(PlatCp932ToUtf8(""), "");
    EXPECT_EQ(PlatCp932ToUtf8(nullptr), "");
}

TEST(PlatText, UnmappableOrInvalidUtf8BecomesQuestionMark) {
    EXPECT_EQ(PlatUtf8ToCp932("a\xf0\x9f\x98\x80z"), "a?z"); // an emoji has no mapping
    EXPECT_EQ(PlatUtf8ToCp932("a\xffz"), "a?z");             // not UTF-8 at all
    EXPECT_EQ(PlatUtf8ToCp932("a\xe3\x82"), "a??");          // cut off: each byte on its own
}

TEST(PlatText, LeadBytes) {
    EXPECT_TRUE(PlatIsLeadByte(0x81));
    EXPECT_TRUE(PlatIsLeadByte(0x9F));
    EXPECT_TRUE(PlatIsLeadByte(0xE0));
    EXPECT_TRUE(PlatIsLeadByte(0xFC));
    EXPECT_FALSE(PlatIsLeadByte(0x80));
    EXPECT_FALSE(PlatIsLeadByte(0xA0));
    EXPECT_FALSE(PlatIsLeadByte(0xB1)); // half-width katakana
    EXPECT_FALSE(PlatIsLeadByte('A'));
}
