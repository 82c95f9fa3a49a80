#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/arc.h"
#include "base/filefault.h"
#include "kit/arc.h"
#include "base/cfg.h"
#include "base/base_blocks.h"
#include "test_util.h"

namespace {

using testutil::TempDir;

kit::Bytes Data(const std::string& text) {
    return kit::Bytes(text.begin(), text.end());
}

// Reads what the stream holds at its position.
std::string ReadEntry(FILE* fp, uint32_t size) {
    std::string out(size, '\0');
    EXPECT_EQ(fread(out.data(), 1, size, fp), size);
    return out;
}

class ArcTest : public testing::Test {
  protected:
    void SetUp() override {
        testutil::UseHeadlessPlatform();
        gSettings = {};
        snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s/dir", tmp_.path().c_str());
        snprintf(gSettings.InstallSrc, sizeof gSettings.InstallSrc, "%s/src", tmp_.path().c_str());
        std::filesystem::create_directories(tmp_ / "dir");
        std::filesystem::create_directories(tmp_ / "src");
    }
    void Write(const std::string& where, const kit::Bytes& arc) {
        ASSERT_FALSE(arc.empty());
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / where, arc), 1);
    }
    // The entry's text, or "<none>" when it is not found.
    std::string Find(int useInstallDir, const char* name, const char* archive = "CHIP.ARC") {
        uint32_t size = 0xDEAD;
        FILE* fp = OpenArcEntry(useInstallDir, name, archive, &size);
        if (fp == nullptr) {
            return "<none>";
        }
        std::string out = ReadEntry(fp, size);
        fclose(fp);
        return out;
    }
    TempDir tmp_;
};

TEST_F(ArcTest, FindsEntriesInEveryLayoutIgnoringCase) {
    std::vector<kit::ArcTypeSource> types = {
        {"QIP",
         {{"cursor", Data("cursor image")},
          {"AB", Data("ab")},
          {"AB-", Data("ab-")},
          {"AB1", Data("ab1")},
          {"\x83"
           "A",
           Data("kana")}}},
        {"msk", {{"cursor", Data("cursor mask")}}},
        {"", {{"noext", Data("no extension")}}},
    };
    for (kit::ArcLayout layout :
         {kit::ArcLayout::TablesFirst, kit::ArcLayout::DataFirst, kit::ArcLayout::Interleaved}) {
        kit::ArcOptions options;
        options.layout = layout;
        options.gap = 5;
        kit::Bytes arc;
        std::string error;
        ASSERT_EQ(kit::BuildArc(types, options, &arc, &error), 1) << error;
        Write("dir/CHIP.ARC", arc);
        for (const char* name : {"cursor.qip", "CURSOR.QIP", "Cursor.Qip"}) {
            EXPECT_EQ(Find(1, name), "cursor image") << name;
        }
        EXPECT_EQ(Find(1, "cursor.MSK"), "cursor mask");
        EXPECT_EQ(Find(1, "AB.qip"), "ab");
        EXPECT_EQ(Find(1, "AB-.qip"), "ab-");
        EXPECT_EQ(Find(1, "ab1.qip"), "ab1");
        EXPECT_EQ(Find(1, "\x83"
                          "A.qip"),
                  "kana");
        // A type with no extension: its entries' full names end in the dot,
        // so only a name with an empty extension after its dot finds them.
        EXPECT_EQ(Find(1, "noext."), "no extension");
        EXPECT_EQ(Find(1, "noext"), "<none>");
        // The extension is everything after the first dot.
        EXPECT_EQ(Find(1, "a.b.qip"), "<none>");
        EXPECT_EQ(Find(1, "cursor.bmp"), "<none>");
        EXPECT_EQ(Find(1, "cursor"), "<none>");
        EXPECT_EQ(Find(1, "cursor2.qip"), "<none>");
        EXPECT_EQ(Find(1, "AB0.qip"), "<none>");
    }
}

TEST_F(ArcTest, ChoosesInstallDirOrInstallSrc) {
    Write("dir/CHIP.ARC", kit::BuildArc({{"qip", {{"a", Data("from dir")}}}}));
    Write("src/CHIP.ARC", kit::BuildArc({{"qip", {{"a", Data("from src")}}}}));
    EXPECT_EQ(Find(1, "a.qip"), "from dir");
    EXPECT_EQ(Find(0, "a.qip"), "from src");
    // A base that already ends with a separator still finds the archive.
    strcat(gSettings.InstallDir, "/");
    EXPECT_EQ(Find(1, "a.qip"), "from dir");
    EXPECT_EQ(Find(1, "a.qip", "MISSING.ARC"), "<none>");
}

TEST(ArcNameOrder, FollowsTheArchivesComparison) {
    // When the wanted name ends first, its end counts as a 0 byte against the
    // candidate's character, so a candidate going on with a byte from 0x80 is
    // the smaller one. (Names of one table all end in the same extension, so
    // this never decides between two entries.)
    EXPECT_LT(CompareArcName("AB\x83", "AB"), 0);
    EXPECT_GT(CompareArcName("ABC", "AB"), 0);

    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"AB-.QIP", "AB.QIP", -1}, // '-' 0x2D before '.'
        {"AB.QIP", "AB1.QIP", -1}, // '.' before '1'
        {"cursor.qip", "CURSOR.QIP", 0},
        {"\x83"
         "A.QIP",
         "A.QIP", -1},     // bytes from 0x80 count as negative
        {"AB", "ABC", -1}, // the candidate ends first
        {"ABC", "AB", 1},
        {"[", "a", 1}, // 'a' folds to 'A' (0x41), below '[' (0x5B)
    };
    for (const Case& c : cases) {
        int r = CompareArcName(c.a, c.b);
        int sign = (r > 0) - (r < 0);
        EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
        // The kit's writer sorts by the same rule.
        int k = kit::CompareArcNames(c.a, c.b);
        EXPECT_EQ((k > 0) - (k < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(ArcTest, DamagedArchivesAreNotFound) {
    std::vector<kit::ArcTypeSource> types = {{"qip", {{"a", Data("aaaa")}, {"b", Data("bbbb")}}}};
    kit::Bytes good = kit::BuildArc(types);

    // A truncated file at every length.
    for (size_t n = 0; n < good.size(); n++) {
        kit::Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / "dir/CHIP.ARC", cut), 1);
        std::string got = Find(1, "b.qip");
        // Only cuts behind the whole table and b's data may still find b.
        EXPECT_TRUE(got == "<none>" || got == "bbbb") << n;
    }

    struct Case {
        const char* what;
        std::vector<kit::ArcTypeSource> types;
        kit::ArcOptions options;
    };
    std::vector<Case> cases;
    {
        auto t = types;
        t[0].tableOffsetOverride = 0xFFFFFFF0u;
        cases.push_back({"table past the end", t, {}});
    }
    {
        auto t = types;
        t[0].countOverride = 0x7FFFFFFFu;
        cases.push_back({"huge entry count", t, {}});
    }
    {
        auto t = types;
        t[0].entries[1].offsetOverride = 0xFFFFFF00u;
        cases.push_back({"entry beyond the file", t, {}});
    }
    {
        auto t = types;
        t[0].entries[1].sizeOverride = 0x7FFFFFFFu;
        cases.push_back({"entry size beyond the file", t, {}});
    }
    {
        auto t = types;
        t[0].entries[1].name = "bbbbbbbbb"; // 9 bytes: no NUL in the field
        kit::ArcOptions o;
        o.allowLongNames = true;
        cases.push_back({"name without NUL", t, o});
    }
    for (const Case& c : cases) {
        kit::Bytes arc;
        std::string error;
        ASSERT_EQ(kit::BuildArc(c.types, c.options, &arc, &error), 1) << c.what << error;
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / "dir/CHIP.ARC", arc), 1);
        EXPECT_EQ(Find(1, "b.qip"), "<none>") << c.what;
        EXPECT_EQ(Find(1, "bbbbbbbbb.qip"), "<none>") << c.what;
    }

    // An empty table finds nothing.
    Write("dir/CHIP.ARC", kit::BuildArc({{"qip", {}}, {"msk", {{"a", Data("m")}}}}));
    EXPECT_EQ(Find(1, "a.qip"), "<none>");
    EXPECT_EQ(Find(1, "a.msk"), "m");
}

// Each failed lookup notes its reason, naming the archive's path (and the
// entry); a lookup that succeeds leaves the note alone.
TEST_F(ArcTest, AFailedLookupNotesTheArchiveAndTheEntry) {
    std::vector<kit::ArcTypeSource> types = {{"qip", {{"a", Data("aaaa")}, {"b", Data("bbbb")}}}};
    auto outside = types;
    outside[0].entries[1].offsetOverride = 0xFFFFFF00u;
    auto table = types;
    table[0].tableOffsetOverride = 0xFFFFFFF0u;
    std::string path = tmp_ / "dir/CHIP.ARC";
    struct Case {
        const char* what;
        bool present; // the archive is written with arc
        kit::Bytes arc;
        const char* name;
        FileFaultKind kind;
        std::string text;
    } cases[] = {
        {"no archive", false, {}, "a.qip", FILE_FAULT_MISSING, path + " is missing"},
        {"no such entry", true, kit::BuildArc(types), "c.qip", FILE_FAULT_NO_ENTRY,
         path + " has no entry c.qip"},
        {"no such type", true, kit::BuildArc(types), "a.msk", FILE_FAULT_NO_ENTRY,
         path + " has no entry a.msk"},
        {"an empty file", true, Data(""), "a.qip", FILE_FAULT_DAMAGED,
         path + " is damaged: its tables do not fit the file"},
        {"a table past the end", true, kit::BuildArc(table), "a.qip", FILE_FAULT_DAMAGED,
         path + " is damaged: its tables do not fit the file"},
        {"an entry past the end", true, kit::BuildArc(outside), "b.qip", FILE_FAULT_DAMAGED,
         "b.qip in " + path + " is damaged: its data lies past the end of the archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(tmp_ / "dir/CHIP.ARC");
        if (c.present) {
            ASSERT_EQ(kit::WriteFileBytes(path, c.arc), 1);
        }
        ClearFileFault();
        EXPECT_EQ(Find(1, c.name), "<none>");
        EXPECT_EQ(view::gFileFault.kind, c.kind);
        EXPECT_EQ(std::string(view::gFileFault.text), c.text);
        // Found entries leave the note as it is.
        if (c.kind != FILE_FAULT_MISSING && c.kind != FILE_FAULT_DAMAGED) {
            EXPECT_EQ(Find(1, "a.qip"), "aaaa");
            EXPECT_EQ(std::string(view::gFileFault.text), c.text);
        }
    }
    // A script read as a whole file: a missing archive is noted under
    // InstallDir; no loose file alone is no fault.
    ClearFileFault();
    uint32_t size = 0;
    EXPECT_EQ(ReadLooseOrArcFile("START.qsc", "RIO.ARC", &size), nullptr);
    EXPECT_EQ(std::string(view::gFileFault.text), (tmp_ / "dir/RIO.ARC") + " is missing");
}

TEST_F(ArcTest, RandomBytesNeverCrashTheLookup) {
    std::mt19937 rng(1234);
    kit::Bytes good = kit::BuildArc({{"qip", {{"a", Data("aaaa")}, {"b", Data("bb")}, {"c", {}}}}});
    for (int round = 0; round < 300; round++) {
        kit::Bytes arc = good;
        int flips = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < flips; i++) {
            arc[rng() % arc.size()] = static_cast<uint8_t>(rng());
        }
        if (round % 3 == 0) {
            arc.resize(rng() % (arc.size() + 1));
        }
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / "dir/CHIP.ARC", arc), 1);
        for (const char* name : {"a.qip", "b.qip", "c.qip", "z.qip", ".", ""}) {
            uint32_t size = 0;
            FILE* fp = OpenArcEntry(1, name, "CHIP.ARC", &size);
            if (fp != nullptr) {
                // What was found lies inside the file.
                std::string data(size, '\0');
                EXPECT_EQ(fread(data.data(), 1, size, fp), size);
                fclose(fp);
            }
        }
    }
}

TEST_F(ArcTest, StreamsOpenArchiveEntriesAndLooseFiles) {
    Write("dir/bgm.arc", kit::BuildArc({{"ogg", {{"track01", Data("music")}}}}));
    std::string dir = tmp_ / "dir";

    ArcStream stream{};
    EXPECT_EQ(OpenArcStream("bgm.arc", &stream, "TRACK01.ogg", 0, dir.c_str()), &stream);
    ASSERT_NE(stream.fp, nullptr);
    EXPECT_EQ(stream.size, 5);
    EXPECT_EQ(ReadEntry(stream.fp, 5), "music");
    CloseArcStream(&stream);
    EXPECT_EQ(stream.fp, nullptr);
    CloseArcStream(&stream); // a closed stream closes again safely

    // A base that ends with a separator gets no second one.
    std::string dirSlash = dir + "\\";
    OpenArcStream("bgm.arc", &stream, "track01.ogg", 0, dirSlash.c_str());
    ASSERT_NE(stream.fp, nullptr);
    CloseArcStream(&stream);

    OpenArcStream("bgm.arc", &stream, "track02.ogg", 0, dir.c_str());
    EXPECT_EQ(stream.fp, nullptr);
    EXPECT_EQ(stream.size, 0);
    OpenArcStream("nothing.arc", &stream, "track01.ogg", 0, dir.c_str());
    EXPECT_EQ(stream.fp, nullptr);

    // Loose: the archive names a folder of the base; the current directory
    // serves when no base is given.
    std::filesystem::create_directories(tmp_ / "dir/bgm.arc.d");
    ASSERT_EQ(kit::WriteFileText(tmp_ / "dir/bgm.arc.d/t.ogg", "loose!"), 1);
    OpenArcStream("bgm.arc.d", &stream, "t.ogg", 1, dir.c_str());
    ASSERT_NE(stream.fp, nullptr);
    EXPECT_EQ(stream.size, 6);
    EXPECT_EQ(ReadEntry(stream.fp, 6), "loose!");
    CloseArcStream(&stream);
    std::filesystem::create_directories(tmp_ / "voice");
    ASSERT_EQ(kit::WriteFileText(tmp_ / "voice/v.ogg", "v"), 1);
    OpenArcStream("voice", &stream, "v.ogg", 1, nullptr);
    ASSERT_NE(stream.fp, nullptr);
    CloseArcStream(&stream);

    // No archive: the name itself, relative to the current directory.
    OpenArcStream(nullptr, &stream, "voice/v.ogg", 0, dir.c_str());
    ASSERT_NE(stream.fp, nullptr);
    EXPECT_EQ(stream.size, 0);
    CloseArcStream(&stream);
}

TEST_F(ArcTest, WholeFilesComeLooseFirstThenFromTheArchive) {
    Write("dir/RIO.ARC", kit::BuildArc({{"txt", {{"a", Data("from archive")}}}}));
    // The whole content, or "<none>"; the buffer always ends in a NUL.
    auto Read = [](const char* name, const char* archive) -> std::string {
        uint32_t size = 0xDEAD;
        uint8_t* buffer = ReadLooseOrArcFile(name, archive, &size);
        if (buffer == nullptr) {
            return "<none>";
        }
        EXPECT_EQ(buffer[size], 0) << name;
        std::string out(reinterpret_cast<const char*>(buffer), size);
        free(buffer);
        return out;
    };
    EXPECT_EQ(Read("a.txt", "RIO.ARC"), "from archive");
    EXPECT_EQ(Read("A.TXT", "RIO.ARC"), "from archive");
    EXPECT_EQ(Read("b.txt", "RIO.ARC"), "<none>");
    EXPECT_EQ(Read("a.txt", "NONE.ARC"), "<none>");
    EXPECT_EQ(Read("a.txt", ""), "<none>");
    EXPECT_EQ(Read("a.txt", nullptr), "<none>");
    // A loose file in the current directory wins, also without an archive;
    // an empty one still gives a buffer.
    ASSERT_EQ(kit::WriteFileText(tmp_ / "a.txt", "loose"), 1);
    EXPECT_EQ(Read("a.txt", "RIO.ARC"), "loose");
    EXPECT_EQ(Read("a.txt", nullptr), "loose");
    ASSERT_EQ(kit::WriteFileText(tmp_ / "empty.txt", ""), 1);
    EXPECT_EQ(Read("empty.txt", "RIO.ARC"), "");

    uint32_t size = 0xDEAD;
    FILE* fp = OpenLooseOrArcEntry("b.txt", "RIO.ARC", &size);
    EXPECT_EQ(fp, nullptr);
    fp = OpenLooseOrArcEntry("a.txt", "RIO.ARC", &size);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(size, 5u);
    fclose(fp);
}

} // namespace
