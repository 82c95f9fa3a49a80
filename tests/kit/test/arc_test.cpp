// Archive writer: byte layout, the order of entry tables, layouts with absolute
// offsets, and the malformed-archive knobs.
#include "kit/arc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using kit::ArcEntrySource;
using kit::ArcLayout;
using kit::ArcOptions;
using kit::ArcTypeSource;
using kit::Bytes;

// Empty braces leave the entry's override fields at their defaults, so the writer computes offset
// and size itself.
ArcEntrySource Entry(const std::string& name, const std::string& data) {
    return ArcEntrySource{name, kit::ToBytes(data), {}, {}};
}

// A plain walk over an archive, written here from the layout alone.
struct WalkedEntry {
    std::string ext;
    std::string name;
    uint32_t size;
    uint32_t offset;
};

// Reads the layout directly, without bounds checks: a u32 type count at 0, then 12-byte type
// records of a 4-byte extension, a u32 entry count and a u32 table offset. Each table holds
// 17-byte rows of a 9-byte name, a u32 size and a u32 offset. Example: a table's third row starts
// 34 bytes past the table offset.
std::vector<WalkedEntry> WalkArc(const Bytes& arc) {
    std::vector<WalkedEntry> out;
    uint32_t typeCount = kit::GetU32(arc, 0);
    for (uint32_t t = 0; t < typeCount; t++) {
        size_t record = 4 + 12 * t;
        // strnlen with 4 stops even when the extension fills all four bytes with no NUL, as "abcd"
        // does under allowLongNames.
        std::string ext(reinterpret_cast<const char*>(&arc[record]),
                        strnlen(reinterpret_cast<const char*>(&arc[record]), 4));
        uint32_t count = kit::GetU32(arc, record + 4);
        uint32_t table = kit::GetU32(arc, record + 8);
        for (uint32_t e = 0; e < count; e++) {
            size_t row = table + 17 * e;
            const char* name = reinterpret_cast<const char*>(&arc[row]);
            out.push_back({ext, std::string(name, strnlen(name, 9)), kit::GetU32(arc, row + 9),
                           kit::GetU32(arc, row + 13)});
        }
    }
    return out;
}

TEST(ArcWriter, WritesHeaderRecordsTableAndDataByteForByte) {
    std::vector<ArcTypeSource> types = {{"qip", {Entry("AB1", "x"), Entry("AB", "yz")}, {}, {}},
                                        {"msk", {}, {}, {}}};
    // The empty msk table points at 62, the same place the data starts, because zero rows take no
    // bytes. Data follows table order, so AB's "yz" comes before AB1's "x".
    Bytes arc = kit::BuildArc(types);
    // 4 + 2 x 12 records = 28; qip table 2 x 17 at 28; msk table (empty) at 62; data at 62.
    Bytes expected = {
        2,   0,   0,   0,                           // typeCount
        'q', 'i', 'p', 0, 2,  0, 0, 0, 28, 0, 0, 0, // qip: 2 entries, table at 28
        'm', 's', 'k', 0, 0,  0, 0, 0, 62, 0, 0, 0, // msk: 0 entries, table at 62
        'A', 'B', 0,   0, 0,  0, 0, 0, 0,           // AB (AB.QIP < AB1.QIP)
        2,   0,   0,   0, 62, 0, 0, 0,              //   size 2 at 62
        'A', 'B', '1', 0, 0,  0, 0, 0, 0,           // AB1
        1,   0,   0,   0, 64, 0, 0, 0,              //   size 1 at 64
        'y', 'z', 'x',
    };
    EXPECT_EQ(arc, expected);
}

// Names compare byte by byte as signed char, folding only a-z to upper case; the comments beside
// the pairs show each rule.
TEST(ArcWriter, OrdersNamesAsTheLookupCompares) {
    // Each pair: a sorts strictly before b.
    const std::pair<std::string, std::string> ordered[] = {
        {"AB-.QIP", "AB.QIP"},     // '-' 0x2D < '.' 0x2E
        {"AB.QIP", "AB1.QIP"},     // '.' 0x2E < '1' 0x31
        {"\x82\xa0.QIP", "A.QIP"}, // bytes 0x80..0xFF count as negative
        {"\xff.QIP", "\x01.QIP"},
        {"\x80.QIP", "\xff.QIP"}, // -128 < -1
        {"abc.qip", "ABD.QIP"},   // a-z folded
        {"A.QIP", "_.QIP"},       // '_' 0x5F above 'Z' 0x5A
        {"b.QIP", "_.QIP"},       // 'b' folds to 'B' 0x42, below '_' 0x5F
        {"AB", "ABC"},            // the name that ends first is smaller
    };
    for (const auto& [a, b] : ordered) {
        EXPECT_LT(kit::CompareArcNames(a, b), 0) << a << " vs " << b;
        EXPECT_GT(kit::CompareArcNames(b, a), 0) << b << " vs " << a;
    }
    EXPECT_EQ(kit::CompareArcNames("cursor.qip", "CURSOR.QIP"), 0);
    EXPECT_EQ(kit::CompareArcNames("Cursor.Qip", "cURSOR.qIP"), 0);
    // Only a-z fold: 0xE0 is not turned into 0xC0.
    EXPECT_NE(kit::CompareArcNames("\xe0.Q", "\xc0.Q"), 0);
}

// "AB-" sorts before "AB" only because each name is compared with its extension appended:
// "AB-.QIP" against "AB.QIP" compares '-' with '.'.
TEST(ArcWriter, SortsEachTableByFullName) {
    std::vector<ArcTypeSource> types = {
        {"qip",
         {Entry("AB1", "1"), Entry("AB", "2"), Entry("AB-", "3"), Entry("\x82\xa0", "4"),
          Entry("zz", "5"), Entry("Aa", "6")}, // "Aa" folds to "AA", below "AB"
         {},
         {}},
    };
    std::vector<std::string> names;
    for (const auto& entry : WalkArc(kit::BuildArc(types))) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"\x82\xa0", "Aa", "AB-", "AB", "AB1", "zz"}));
}

// Type records are not sorted, and an empty extension is kept as a type of its own.
TEST(ArcWriter, KeepsTypeRecordsInTheGivenOrder) {
    std::vector<ArcTypeSource> types = {{"tbl", {Entry("T", "t")}, {}, {}},
                                        {"anm", {Entry("A", "a")}, {}, {}},
                                        {"", {Entry("NOEXT", "n")}, {}, {}}};
    auto walked = WalkArc(kit::BuildArc(types));
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_EQ(walked[0].ext, "tbl");
    EXPECT_EQ(walked[1].ext, "anm");
    EXPECT_EQ(walked[2].ext, "");
}

// For every layout and gap, each entry's bytes must be found at its recorded offset. firstTable is
// read at 4 + 8, the table offset of the first type record.
TEST(ArcWriter, EveryLayoutStoresAbsoluteOffsets) {
    std::vector<ArcTypeSource> types = {
        {"qsc", {Entry("START", "start-bytes"), Entry("title", "t")}, {}, {}},
        {"qip", {Entry("BG01", std::string(300, 'b')), Entry("EMPTY", "")}, {}, {}},
    };
    struct Case {
        ArcLayout layout;
        uint32_t gap;
    };
    const Case cases[] = {{ArcLayout::TablesFirst, 0}, {ArcLayout::TablesFirst, 7},
                          {ArcLayout::DataFirst, 0},   {ArcLayout::DataFirst, 5},
                          {ArcLayout::Interleaved, 0}, {ArcLayout::Interleaved, 3}};
    for (const Case& c : cases) {
        ArcOptions options;
        options.layout = c.layout;
        options.gap = c.gap;
        Bytes arc;
        std::string error;
        ASSERT_TRUE(kit::BuildArc(types, options, &arc, &error)) << error;
        auto walked = WalkArc(arc);
        ASSERT_EQ(walked.size(), 4u);
        size_t firstTable = kit::GetU32(arc, 4 + 8);
        size_t lowestData = arc.size();
        for (const auto& entry : walked) {
            // Entries are matched by name across all types, which works because every name in this
            // fixture is unique.
            const ArcEntrySource* source = nullptr;
            for (const auto& type : types) {
                for (const auto& e : type.entries) {
                    if (e.name == entry.name) {
                        source = &e;
                    }
                }
            }
            ASSERT_NE(source, nullptr) << entry.name;
            ASSERT_LE(entry.offset + entry.size, arc.size());
            EXPECT_EQ(Bytes(arc.begin() + entry.offset, arc.begin() + entry.offset + entry.size),
                      source->data)
                << entry.name << " layout " << static_cast<int>(c.layout) << " gap " << c.gap;
            lowestData = std::min<size_t>(lowestData, entry.offset);
        }
        if (c.layout == ArcLayout::TablesFirst) {
            EXPECT_LT(firstTable, lowestData);
        } else {
            // Data before the first table: offsets really are absolute, not table-relative.
            EXPECT_GT(firstTable, lowestData);
        }
        if (c.gap > 0) {
            // With a gap, the byte just before the first table is filled with 0xCC.
            EXPECT_EQ(arc[firstTable - 1], 0xCC);
        }
    }
}

TEST(ArcWriter, MalformedKnobs) {
    std::vector<ArcTypeSource> types = {
        {"qsc", {Entry("B", "bb"), Entry("A", "aa")}, {}, {}},
    };
    Bytes normal = kit::BuildArc(types);
    Bytes arc;

    // sortEntries off keeps the input order, B before A.
    ArcOptions unsorted;
    unsorted.sortEntries = false;
    ASSERT_TRUE(kit::BuildArc(types, unsorted, &arc, nullptr));
    auto walked = WalkArc(arc);
    EXPECT_EQ(walked[0].name, "B");
    EXPECT_EQ(walked[1].name, "A");

    ArcOptions truncated;
    // truncateTo keeps a prefix of the normal archive, byte for byte.
    truncated.truncateTo = 10;
    ASSERT_TRUE(kit::BuildArc(types, truncated, &arc, nullptr));
    EXPECT_EQ(arc, Bytes(normal.begin(), normal.begin() + 10));

    // The overrides are written as given, even when they point past the end of the archive or
    // claim more entries than exist.
    std::vector<ArcTypeSource> pastEnd = types;
    pastEnd[0].tableOffsetOverride = 0x7fffffff;
    pastEnd[0].countOverride = 1000;
    pastEnd[0].entries[0].offsetOverride = 0xfffffff0;
    pastEnd[0].entries[0].sizeOverride = 0x10000;
    ASSERT_TRUE(kit::BuildArc(pastEnd, ArcOptions{}, &arc, nullptr));
    EXPECT_EQ(kit::GetU32(arc, 8), 1000u);
    EXPECT_EQ(kit::GetU32(arc, 12), 0x7fffffffu);
    // The real table still sits at 16, after the header's 4 bytes and the one 12-byte record, even
    // though the record carries the overridden offset. B is the second row, so it starts at 16 +
    // 17 = 33.
    size_t rowB = 16 + 17; // "A" sorts first
    EXPECT_EQ(arc[rowB], 'B');
    EXPECT_EQ(kit::GetU32(arc, rowB + 9), 0x10000u);
    EXPECT_EQ(kit::GetU32(arc, rowB + 13), 0xfffffff0u);
}

// By default a name may take at most 8 bytes, leaving room for a NUL in its 9-byte field, and an
// extension at most 3. The error message names the entry that is too long.
TEST(ArcWriter, NameFieldsAreLimitedUnlessLongNamesAreAllowed) {
    Bytes arc;
    std::string error;
    std::vector<ArcTypeSource> longName = {{"qip", {Entry("NINECHARS", "x")}, {}, {}}};
    EXPECT_FALSE(kit::BuildArc(longName, ArcOptions{}, &arc, &error));
    EXPECT_NE(error.find("NINECHARS"), std::string::npos);
    std::vector<ArcTypeSource> longExt = {{"abcd", {Entry("A", "x")}, {}, {}}};
    EXPECT_FALSE(kit::BuildArc(longExt, ArcOptions{}, &arc, &error));
    std::vector<ArcTypeSource> eight = {{"abc", {Entry("EIGHTCHR", "x")}, {}, {}}};
    EXPECT_TRUE(kit::BuildArc(eight, ArcOptions{}, &arc, &error));

    ArcOptions allow;
    allow.allowLongNames = true;
    ASSERT_TRUE(kit::BuildArc(longName, allow, &arc, &error));
    // The name fills all 9 bytes: no NUL inside the field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&arc[16]), 9), "NINECHARS");
    ASSERT_TRUE(kit::BuildArc(longExt, allow, &arc, &error));
    // Offset 4 is the first type record's extension field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&arc[4]), 4), "abcd");
}

} // namespace
