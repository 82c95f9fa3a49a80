// Keyword colours: the txtcolor.def reader (loose file, archive entry,
// damaged files) and the colouring of message text.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kit/arc.h"
#include "base/cfg.h"
#include "test_util.h"
#include "text/msg.h"
#include "text/txtcolor.h"
#include "base/base_blocks.h"
#include "text/text_blocks.h"

namespace {

struct Entry {
    int32_t colour;
    std::string word;
};

std::vector<Entry> Parse(const std::string& text) {
    ParseTxtColorDef(text.data(), text.size());
    std::vector<Entry> out;
    for (int32_t i = 0; i < gTxtColor.count; i++) {
        out.push_back({gTxtColor.entries[i].colour, gTxtColor.entries[i].word});
    }
    return out;
}

bool operator==(const Entry& a, const Entry& b) {
    return a.colour == b.colour && a.word == b.word;
}

void PrintTo(const Entry& e, std::ostream* os) {
    *os << "(" << e.colour << ", " << e.word << ")";
}

TEST(TxtColorParse, PairsUpToTheFirstPlaceWithoutANumberAndAWord) {
    struct Case {
        std::string text;
        std::vector<Entry> entries;
    } cases[] = {
        {"12 river\n3 moon\n", {{12, "river"}, {3, "moon"}}},
        {"12 river\r\n3\tmoon", {{12, "river"}, {3, "moon"}}},
        // A word made of its own number's digits does not move the reading back.
        {"12 12\n5 x\n", {{12, "12"}, {5, "x"}}},
        {"1 11 2 1\n", {{1, "11"}, {2, "1"}}},
        {"4 a b 5 c", {{4, "a"}}}, // "b" is no number: reading stops
        {"7 star\n# comment\n8 sun", {{7, "star"}}},
        {"-3 minus +2 plus", {{-3, "minus"}, {2, "plus"}}},
        {"99999999999 big", {{2147483647, "big"}}},
        {"6", {}},
        {"6   \n", {}},
        {"", {}},
        {"  \n\t", {}},
        {"\x82\xa0 1 x", {}},
        {"9 \x8d\xf7\x90\xec", {{9, "\x8d\xf7\x90\xec"}}}, // code page 932 bytes as they are
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.text), c.entries) << c.text;
    }
}

TEST(TxtColorParse, ByteAfterANulEndsTheText) {
    const char text[] = {'1', ' ', 'a', '\0', '2', ' ', 'b'};
    ParseTxtColorDef(text, sizeof text);
    ASSERT_EQ(gTxtColor.count, 1);
    EXPECT_STREQ(gTxtColor.entries[0].word, "a");
}

TEST(TxtColorParse, WordsAreCutAt51BytesAndAt256Entries) {
    std::string longWord(80, 'w');
    std::string text = "3 " + longWord + " 4 next\n";
    for (int i = 0; i < 300; i++) {
        text += std::to_string(i) + " k" + std::to_string(i) + "\n";
    }
    ParseTxtColorDef(text.data(), text.size());
    ASSERT_EQ(gTxtColor.count, TXT_COLOR_ENTRY_COUNT);
    EXPECT_EQ(std::string(gTxtColor.entries[0].word), std::string(51, 'w'));
    // The rest of the long word was consumed with it, not read as the next pair.
    EXPECT_EQ(gTxtColor.entries[1].colour, 4);
    EXPECT_STREQ(gTxtColor.entries[1].word, "next");
    EXPECT_STREQ(gTxtColor.entries[255].word, "k253");
}

TEST(TxtColorParse, RandomBytesNeverLeaveTheBuffer) {
    std::mt19937 rng(7);
    const char alphabet[] = "0123456789 \n\t-+ab\x82\xa0";
    for (int round = 0; round < 2000; round++) {
        size_t n = rng() % 200;
        // Heap-allocated at the exact size, so the sanitizers see a read past it.
        std::vector<char> buf(n);
        for (char& c : buf) {
            c = round % 2 ? static_cast<char>(rng()) : alphabet[rng() % (sizeof alphabet - 1)];
        }
        ParseTxtColorDef(buf.data(), buf.size());
        ASSERT_LE(gTxtColor.count, TXT_COLOR_ENTRY_COUNT);
        for (int32_t i = 0; i < gTxtColor.count; i++) {
            ASSERT_LT(strnlen(gTxtColor.entries[i].word, TXT_COLOR_WORD_SIZE), size_t{52});
            ASSERT_GT(strlen(gTxtColor.entries[i].word), 0u);
        }
    }
}

// The codes ColorizeText gives text, with colours pre-filled with 0xEE.
std::vector<int> Colorize(const std::string& table, const std::string& text, int32_t colour) {
    ParseTxtColorDef(table.data(), table.size());
    std::vector<uint8_t> codes(text.size() + 4, 0xEE);
    ColorizeText(text.c_str(), text.size() + 1, codes.data(), colour);
    return std::vector<int>(codes.begin(), codes.end());
}

TEST(TxtColorize, KeywordsOverTheDefaultColour) {
    // Later entries win where occurrences overlap.
    EXPECT_EQ(Colorize("3 ab 5 b", "ab", 1), (std::vector<int>{3, 5, 0xEE, 0xEE, 0xEE, 0xEE}));
    // Every occurrence; the bytes past the text keep what they held.
    EXPECT_EQ(Colorize("2 xy", "xyaxyxy", 0),
              (std::vector<int>{2, 2, 0, 2, 2, 2, 2, 0xEE, 0xEE, 0xEE, 0xEE}));
    // Case-sensitive, not tied to character boundaries; the colour's low byte.
    EXPECT_EQ(Colorize("4 Ab 7 \xa0\x82", "ab\x82\xa0\x82\xa0", 0x1209),
              (std::vector<int>{9, 9, 9, 7, 7, 9, 0xEE, 0xEE, 0xEE, 0xEE}));
    // No table: the default colour only.
    EXPECT_EQ(Colorize("", "abc", 11), (std::vector<int>{11, 11, 11, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(TxtColorize, MessageTextWithoutItsNulStaysInItsField) {
    gMsg = {};
    memset(gMsg.text, 'a', sizeof gMsg.text); // no NUL at all
    memset(gMsg.name, 0x5A, sizeof gMsg.name);
    std::string table = "6 aa";
    ParseTxtColorDef(table.data(), table.size());
    ColorizeMsgText(1);
    // 1023 bytes are text: pairs up to byte 1021, byte 1022 left over, 1023 untouched.
    EXPECT_EQ(gMsg.colours[0], 6);
    EXPECT_EQ(gMsg.colours[MSG_TEXT_SIZE - 3], 6);
    EXPECT_EQ(gMsg.colours[MSG_TEXT_SIZE - 2], 1);
    EXPECT_EQ(gMsg.colours[MSG_TEXT_SIZE - 1], 0);
    EXPECT_EQ(static_cast<unsigned char>(gMsg.name[0]), 0x5A);
}

class TxtColorLoad : public testing::Test {
  protected:
    void SetUp() override {
        testutil::UseHeadlessPlatform();
        std::filesystem::create_directories(tmp_ / "inst");
        gSettings = {};
        snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", (tmp_ / "inst").c_str());
    }
    void WriteArchive(const std::string& content) {
        kit::ArcTypeSource type{"def", {{"txtcolor", kit::Bytes(content.begin(), content.end())}}};
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / "inst/RIO.ARC", kit::BuildArc({type})), 1);
    }
    testutil::TempDir tmp_; // the current directory while it lives
};

TEST_F(TxtColorLoad, LooseFileWinsOverTheArchive) {
    WriteArchive("1 archive");
    ASSERT_EQ(LoadTxtColorDef("RIO.ARC"), 1);
    ASSERT_EQ(gTxtColor.count, 1);
    EXPECT_STREQ(gTxtColor.entries[0].word, "archive");

    std::string loose = "2 loose 3 file";
    ASSERT_EQ(kit::WriteFileBytes(tmp_ / "txtcolor.def", kit::Bytes(loose.begin(), loose.end())),
              1);
    ASSERT_EQ(LoadTxtColorDef("RIO.ARC"), 1);
    ASSERT_EQ(gTxtColor.count, 2);
    EXPECT_STREQ(gTxtColor.entries[0].word, "loose");
    // A loose file needs no archive.
    ASSERT_EQ(LoadTxtColorDef(nullptr), 1);
    EXPECT_EQ(gTxtColor.count, 2);
}

TEST_F(TxtColorLoad, WithoutAFileTheTableIsEmpty) {
    ParseTxtColorDef("1 old", 5);
    EXPECT_EQ(LoadTxtColorDef("RIO.ARC"), 0); // no archive
    EXPECT_EQ(gTxtColor.count, 0);
    WriteArchive("1 archive");
    EXPECT_EQ(LoadTxtColorDef(""), 0);
    EXPECT_EQ(LoadTxtColorDef("OTHER.ARC"), 0);
    EXPECT_EQ(gTxtColor.count, 0);
}

TEST_F(TxtColorLoad, DamagedArchiveEntryReadsNothing) {
    // An entry whose size runs past the end of the archive.
    kit::ArcTypeSource type{"def", {{"txtcolor", kit::Bytes{'1', ' ', 'a'}}}};
    kit::Bytes arc = kit::BuildArc({type});
    arc.resize(arc.size() - 2);
    ASSERT_EQ(kit::WriteFileBytes(tmp_ / "inst/RIO.ARC", arc), 1);
    EXPECT_EQ(LoadTxtColorDef("RIO.ARC"), 0);
    EXPECT_EQ(gTxtColor.count, 0);
}

} // namespace
