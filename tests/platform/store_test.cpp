#include "kit/reg.h"
#include "platform/plat_store.h"
#include "plat_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

struct StoreFixture : ::testing::Test {
    TempDir dir;
    std::string path;
    void SetUp() override {
        path = dir / "tessivon.reg";
        setenv("TESSIVON_REGISTRY", path.c_str(), 1);
    }
    void TearDown() override { unsetenv("TESSIVON_REGISTRY"); }
};

const char kStore[] = "REGEDIT4\r\n"
                      "\r\n"
                      "[HKEY_CURRENT_USER\\software\\Other\\thing]\r\n"
                      "\"Volume\"=hex:01,02\r\n"
                      "\r\n"
                      "[HKEY_CURRENT_USER\\Software\\VORN\\tessivon]\r\n"
                      "; a comment the program does not know\r\n"
                      "\"InstallType\"=dword:00000002\r\n"
                      "\"Volume\"=hex:e8,03,00,00,20,03,00,00,\\\r\n"
                      "  58,02,00,00,90,01,00,00\r\n"
                      "\"FontName\"=\"MS \\\"Gothic\\\" \\\\ x\"\r\n"
                      "\"InstallDir\"=hex(2):2f,67,00\r\n"
                      "\"Future\"=qword:0000000000000001\r\n"
                      "\"Deleted\"=-\r\n"
                      "@=\"default\"\r\n"
                      "\r\n"
                      "[HKEY_CURRENT_USER\\software\\Vorn\\later]\r\n"
                      "\"AutoSkip\"=hex:07,00,00,00\r\n";

int QueryInt(PlatStoreKey* key, const char* name, int32_t* out) {
    uint32_t size = sizeof *out;
    return PlatQueryStoreValue(key, name, out, &size);
}

} // namespace

TEST_F(StoreFixture, PathComesFromTheEnvironment) {
    EXPECT_EQ(PlatGetStorePath("Vorn", "tessivon"), path);
    unsetenv("TESSIVON_REGISTRY");
    setenv("XDG_CONFIG_HOME", "/some/config", 1);
    EXPECT_EQ(PlatGetStorePath("Vorn", "tessivon"), "/some/config/Vorn/tessivon.reg");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(PlatGetStorePath("Vorn", "tessivon"), "/home/player/.config/Vorn/tessivon.reg");
}

TEST_F(StoreFixture, ReadsDwordHexAndStringValues) {
    WriteFile(path, kStore);
    PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    int32_t v = 0;
    EXPECT_EQ(QueryInt(key, "InstallType", &v), 1);
    EXPECT_EQ(v, 2);
    int32_t vol[4] = {};
    uint32_t size = sizeof vol;
    EXPECT_EQ(PlatQueryStoreValue(key, "volume", vol, &size), 1); // names ignore case
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(vol[0], 1000);
    EXPECT_EQ(vol[1], 800);
    EXPECT_EQ(vol[2], 600);
    EXPECT_EQ(vol[3], 400);
    char font[64];
    size = sizeof font;
    EXPECT_EQ(PlatQueryStoreValue(key, "FontName", font, &size), 1);
    EXPECT_EQ(size, strlen("MS \"Gothic\" \\ x") + 1);
    EXPECT_STREQ(font, "MS \"Gothic\" \\ x");
    char dir[16];
    size = sizeof dir;
    EXPECT_EQ(PlatQueryStoreValue(key, "InstallDir", dir, &size), 1); // typed hex: its bytes
    EXPECT_EQ(size, 3u);
    EXPECT_STREQ(dir, "/g");
    // Values of other sections, unknown types and deletions are not values of the key.
    EXPECT_EQ(QueryInt(key, "AutoSkip", &v), 0);
    EXPECT_EQ(QueryInt(key, "Future", &v), 0);
    EXPECT_EQ(QueryInt(key, "Deleted", &v), 0);
    EXPECT_EQ(QueryInt(key, "Missing", &v), 0);
    EXPECT_EQ(PlatCloseStoreKey(key), 1);
    EXPECT_EQ(ReadFile(path), kStore); // nothing set, nothing written
}

TEST_F(StoreFixture, OversizedValueCopiesNothing) {
    WriteFile(path, kStore);
    PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    int32_t vol[2] = {-1, -1};
    uint32_t size = sizeof vol;
    EXPECT_EQ(PlatQueryStoreValue(key, "Volume", vol, &size), -1);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(vol[0], -1);
    EXPECT_EQ(vol[1], -1);
    size = 0;
    EXPECT_EQ(PlatQueryStoreValue(key, "Volume", nullptr, &size), 1); // size only
    EXPECT_EQ(size, 16u);
    PlatCloseStoreKey(key);
}

TEST_F(StoreFixture, WritesInPlaceAndKeepsEverythingElse) {
    WriteFile(path, kStore);
    PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    int32_t vol[4] = {100, 200, 300, 1000};
    PlatSetStoreBinary(key, "Volume", vol, sizeof vol);
    int32_t one = 1;
    PlatSetStoreBinary(key, "InstallType", &one, 4);
    PlatSetStoreString(key, "NewFont", "\x82\x6c\x82\x72 \x83\x5c\"q\"\\"); // "ＭＳ ソ"q"\"
    int32_t pos[2] = {-50, 10};
    PlatSetStoreBinary(key, "WndPos", pos, sizeof pos);
    EXPECT_EQ(PlatCloseStoreKey(key), 1);
    const char expected[] = "REGEDIT4\r\n"
                            "\r\n"
                            "[HKEY_CURRENT_USER\\software\\Other\\thing]\r\n"
                            "\"Volume\"=hex:01,02\r\n"
                            "\r\n"
                            "[HKEY_CURRENT_USER\\Software\\VORN\\tessivon]\r\n"
                            "; a comment the program does not know\r\n"
                            "\"InstallType\"=hex:01,00,00,00\r\n"
                            "\"Volume\"=hex:64,00,00,00,c8,00,00,00,2c,01,00,00,e8,03,00,00\r\n"
                            "\"FontName\"=\"MS \\\"Gothic\\\" \\\\ x\"\r\n"
                            "\"InstallDir\"=hex(2):2f,67,00\r\n"
                            "\"Future\"=qword:0000000000000001\r\n"
                            "\"Deleted\"=-\r\n"
                            "@=\"default\"\r\n"
                            "\"NewFont\"=\"\x82\x6c\x82\x72 \x83\x5c\\\"q\\\"\\\\\"\r\n"
                            "\"WndPos\"=hex:ce,ff,ff,ff,0a,00,00,00\r\n"
                            "\r\n"
                            "[HKEY_CURRENT_USER\\software\\Vorn\\later]\r\n"
                            "\"AutoSkip\"=hex:07,00,00,00\r\n";
    EXPECT_EQ(ReadFile(path), expected);

    // And it reads back as written.
    key = PlatOpenStoreKey("vorn", "TESSIVON");
    ASSERT_NE(key, nullptr);
    char font[32];
    uint32_t size = sizeof font;
    EXPECT_EQ(PlatQueryStoreValue(key, "NewFont", font, &size), 1);
    EXPECT_STREQ(font, "\x82\x6c\x82\x72 \x83\x5c\"q\"\\");
    int32_t back[2] = {};
    size = sizeof back;
    EXPECT_EQ(PlatQueryStoreValue(key, "WndPos", back, &size), 1);
    EXPECT_EQ(back[0], -50);
    EXPECT_EQ(back[1], 10);
    PlatCloseStoreKey(key);
}

// A text whose last byte opens a double-byte character without its second
// byte (a hand-edited store, or a name cut at the end of its settings field)
// cannot be written as a quoted string: the reader would take the closing
// quote for that second byte, so the value would never read again and every
// run would add it once more. It is stored as the bytes of a string value and
// reads back whole.
TEST_F(StoreFixture, ATextEndingInAnIncompleteCharacterStillReadsBack) {
    // The store the fuzz target found it with: a font name of a lead byte
    // and a NUL, which the settings read as the text "\x82".
    const char found[] = "REGEDIT4\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
                         "\"FontName\"=\"\x82\0\"";
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"\x82", "\x82"},
        {"IPA\x82", "IPA\x82"},
        {"\x82\x82\x82", "\x82\x82\x82"},         // a whole character, then an incomplete one
        {"\x83\x7e\x83\x69", "\x83\x7e\x83\x69"}, // whole characters stay
        {"\x83\x5c", "\x83\x5c"},                 // a second byte that is a backslash
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(path, std::string(found, sizeof found - 1));
        PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
        ASSERT_NE(key, nullptr);
        PlatSetStoreString(key, "FontName", c.text);
        int32_t v = 1;
        PlatSetStoreBinary(key, "AutoSkip", &v, 4);
        ASSERT_EQ(PlatCloseStoreKey(key), 1);
        key = PlatOpenStoreKey("Vorn", "tessivon");
        ASSERT_NE(key, nullptr);
        char font[16] = "unchanged";
        uint32_t size = sizeof font;
        EXPECT_EQ(PlatQueryStoreValue(key, "FontName", font, &size), 1);
        EXPECT_EQ(size, strlen(c.stored) + 1);
        EXPECT_STREQ(font, c.stored);
        v = 0;
        EXPECT_EQ(QueryInt(key, "AutoSkip", &v), 1);
        EXPECT_EQ(v, 1);
        PlatCloseStoreKey(key);
    }
}

// The section's last line ends the file with a carriage return and no line
// feed, so the return is a byte of the line (here it spoils a value). A value
// added after it must not turn that return into the first half of a CR LF,
// which would make the line read otherwise (the settings store fuzz target's
// round trip found the empty name reading as a value after the write).
TEST_F(StoreFixture, ALastLineEndingInACarriageReturnReadsAsBeforeAfterAWrite) {
    const std::string found = "REGEDIT4\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
                              "\"\"=hex:\r";
    WriteFile(path, found);
    PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    uint32_t size = 0;
    EXPECT_EQ(PlatQueryStoreValue(key, "", nullptr, &size), 0);
    int32_t v = 1;
    PlatSetStoreBinary(key, "AutoSkip", &v, 4);
    ASSERT_EQ(PlatCloseStoreKey(key), 1);
    EXPECT_EQ(ReadFile(path), found + "\r\n\"AutoSkip\"=hex:01,00,00,00\n");
    key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(PlatQueryStoreValue(key, "", nullptr, &size), 0);
    v = 0;
    EXPECT_EQ(QueryInt(key, "AutoSkip", &v), 1);
    EXPECT_EQ(v, 1);
    PlatCloseStoreKey(key);
}

TEST_F(StoreFixture, NewValuesGoToTheEndOfTheLastSection) {
    WriteFile(path, "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]");
    PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    PlatSetStoreString(key, "FontName", "IPAGothic");
    int32_t v = 3;
    PlatSetStoreBinary(key, "MsgSpeed", &v, 4);
    EXPECT_EQ(PlatCloseStoreKey(key), 1);
    EXPECT_EQ(ReadFile(path), "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
                              "\"FontName\"=\"IPAGothic\"\n\"MsgSpeed\"=hex:03,00,00,00\n");
}

TEST_F(StoreFixture, MissingFileOrSectionCreatesNothing) {
    EXPECT_EQ(PlatOpenStoreKey("Vorn", "tessivon"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
    const char other[] = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\software\\Vorn\\other]\r\n";
    WriteFile(path, other);
    EXPECT_EQ(PlatOpenStoreKey("Vorn", "tessivon"), nullptr);
    EXPECT_EQ(ReadFile(path), other);
    WriteFile(path, "[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\r\n"); // no header
    EXPECT_EQ(PlatOpenStoreKey("Vorn", "tessivon"), nullptr);
    EXPECT_EQ(PlatCloseStoreKey(nullptr), 1);
}

TEST_F(StoreFixture, DamagedLinesAreKeptAndIgnored) {
    const char damaged[] = "REGEDIT4\n"
                           "[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
                           "\"BadHex\"=hex:01,zz,03\n"
                           "\"LongHex\"=hex:123\n"
                           "\"Gap\"=hex:01,,02\n"
                           "\"Open\"=\"no end\n"
                           "\"BadDword\"=dword:xyz\n"
                           "\"LongDword\"=dword:123456789\n"
                           "\"Trailing\"=\"a\" b\n"
                           "\"NoEquals\" hex:01\n"
                           "\"Unterminated name=hex:01\n"
                           "\"Cont\"=hex:01,\\\n"
                           "\"Good\"=hex:05,00,00,00\n"
                           "garbage \xff\xfe\x00 bytes\n"
                           "[broken section\n";
    std::string file(damaged, sizeof damaged - 1);
    file += std::string("\0\n", 2);
    WriteFile(path, file);
    PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    int32_t v = 42;
    for (const char* name : {"BadHex", "LongHex", "Gap", "Open", "BadDword", "LongDword",
                             "Trailing", "NoEquals", "Unterminated name", "Good"}) {
        EXPECT_EQ(QueryInt(key, name, &v), 0) << name;
    }
    // The continued line swallowed the next one into a damaged value.
    EXPECT_EQ(v, 42);
    PlatSetStoreBinary(key, "BadHex", &v, 4);
    EXPECT_EQ(PlatCloseStoreKey(key), 1);
    EXPECT_EQ(ReadFile(path), file + "\"BadHex\"=hex:2a,00,00,00\n");
}

TEST_F(StoreFixture, FailedWriteLeavesTheOldFile) {
    WriteFile(path, kStore);
    PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    std::string big(20000, '\x11');
    PlatSetStoreBinary(key, "Big", big.data(), uint32_t(big.size()));
    int r = WithFileSizeLimit(4096, [&] { return PlatCloseStoreKey(key); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(ReadFile(path), kStore);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(StoreFixture, StoreInAVanishedDirectoryFailsToWrite) {
    std::filesystem::create_directories(dir / "cfg");
    path = dir / "cfg/tessivon.reg";
    setenv("TESSIVON_REGISTRY", path.c_str(), 1);
    WriteFile(path, kStore);
    PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    std::filesystem::remove_all(dir / "cfg");
    int32_t v = 1;
    PlatSetStoreBinary(key, "AutoSkip", &v, 4);
    EXPECT_EQ(PlatCloseStoreKey(key), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "cfg"));
}

// A hex value whose last line ends in a continuation sign at the end of the
// section reads as far as it goes, and a value the program adds is never
// taken into it. It used to be: the added value then read as missing and was
// added once more at every save, while the file grew by one line a run.
TEST_F(StoreFixture, AContinuedLineAtTheEndOfTheSectionEndsThere) {
    const std::string head = "REGEDIT4\r\n"
                             "\r\n"
                             "[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\r\n"
                             "\"InstallType\"=hex:02,00,00,00\r\n";
    const std::string volume = "\"Volume\"=hex:e8,03,00,00,\\\r\n"
                               "  20,03,00,00,\\";
    const char* const tails[] = {
        "",         // the file's last line
        "\r\n",     // the last line, ended
        "\r\n\r\n", // a blank line follows
        "\r\n[HKEY_CURRENT_USER\\software\\Vorn\\later]\r\n\"AutoSkip\"=hex:07,00,00,00\r\n",
        "\r\n  \r\n[HKEY_CURRENT_USER\\software\\Vorn\\later]\r\n",
    };
    for (const char* tail : tails) {
        SCOPED_TRACE(testing::PrintToString(std::string(tail)));
        WriteFile(path, head + volume + tail);
        for (int run = 0; run < 3; ++run) {
            PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
            ASSERT_NE(key, nullptr);
            int32_t vol[4] = {};
            uint32_t size = sizeof vol;
            EXPECT_EQ(PlatQueryStoreValue(key, "Volume", vol, &size), 1);
            EXPECT_EQ(size, 8u);
            EXPECT_EQ(vol[0], 1000);
            EXPECT_EQ(vol[1], 800);
            int32_t autoSkip = -1;
            EXPECT_EQ(QueryInt(key, "AutoSkip", &autoSkip), run == 0 ? 0 : 1) << "run " << run;
            EXPECT_EQ(autoSkip, run == 0 ? -1 : 1);
            int32_t one = 1;
            PlatSetStoreBinary(key, "AutoSkip", &one, 4);
            EXPECT_EQ(PlatCloseStoreKey(key), 1);
            // The new value goes before the continued line, which is kept
            // as it was and stays the section's last; later runs change
            // nothing.
            EXPECT_EQ(ReadFile(path), head + "\"AutoSkip\"=hex:01,00,00,00\r\n" + volume + tail);
        }
    }
}

// The reader's continuation ends at a blank line and at a section line, which
// keep their places; only a hex value goes on over lines (a comment, a string
// value or a default value ending in a backslash does not take the next line).
TEST_F(StoreFixture, OnlyHexValuesGoOnOverLines) {
    const char store[] = "REGEDIT4\n"
                         "[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
                         "; a comment ending in \\\n"
                         "\"A\"=hex:01\n"
                         "\"S\"=\"ends in a backslash\\\n"
                         "\"B\"=hex:02\n"
                         "\"eq=hex\"=\"x\\\\\"\n"
                         "\"C\" = hex(b): 03, \\\n"
                         "\t04\n"
                         "@=hex:05,\\\n"
                         "\"D\"=hex:06\n"
                         "\"E\"=hex:07,\\\n"
                         "\n"
                         "\"F\"=hex:08\n";
    WriteFile(path, store);
    PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    struct {
        const char* name;
        std::string bytes; // empty: missing
    } expected[] = {{"A", "\x01"},     {"S", ""},
                    {"B", "\x02"},     {"eq=hex", std::string("x\\\0", 3)},
                    {"C", "\x03\x04"}, {"D", ""}, // taken by the default value
                    {"E", "\x07"},     {"F", "\x08"}};
    for (const auto& e : expected) {
        char buf[16];
        uint32_t size = sizeof buf;
        int r = PlatQueryStoreValue(key, e.name, buf, &size);
        EXPECT_EQ(r, e.bytes.empty() ? 0 : 1) << e.name;
        if (r == 1) {
            EXPECT_EQ(std::string(buf, size), e.bytes) << e.name;
        }
    }
    PlatCloseStoreKey(key);
}

// A text that a quoted string cannot hold goes as the bytes of a string
// value and reads back the same; a name that would not read back is not
// written at all.
TEST_F(StoreFixture, TextsAQuotedStringCannotHoldGoAsBytes) {
    WriteFile(path, "REGEDIT4\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n");
    const std::pair<const char*, const char*> texts[] = {
        {"Lines", "one\ntwo"},
        {"StrayLead", "a\x82\"b"},   // 0x82 before a quote is no character
        {"StrayLeadEnd", "a\x82"},   // nor at the end
        {"Soft", "\x83\x5c\\\"q\""}, // a character ending in 0x5C, then \ and "
    };
    PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    for (const auto& [name, text] : texts) {
        PlatSetStoreString(key, name, text);
    }
    int32_t v = 5;
    PlatSetStoreBinary(key, "Bad\nName", &v, 4);
    EXPECT_EQ(PlatCloseStoreKey(key), 1);
    std::string file = ReadFile(path);
    EXPECT_NE(file.find("\"Lines\"=hex(1):6f,6e,65,0a,74,77,6f,00\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\"Soft\"=\"\x83\x5c\\\\\\\"q\\\"\"\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("Name"), std::string::npos) << file;
    key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    for (const auto& [name, text] : texts) {
        char buf[32];
        uint32_t size = sizeof buf;
        ASSERT_EQ(PlatQueryStoreValue(key, name, buf, &size), 1) << name;
        EXPECT_EQ(std::string(buf, size), std::string(text) + '\0') << name;
    }
    PlatCloseStoreKey(key);
}

// The kit writes text in code page 932 as the store reads it: the second byte
// of a character (0x5C in "ソ" and "表") is not an escape, either way.
TEST_F(StoreFixture, KitAndStoreAgreeOnDoubleByteText) {
    const std::string font = "\x83\x5c\x95\x5c \\\"x\"";
    kit::RegSection section;
    kit::SetSettingText(section, "FontName", font);
    ASSERT_EQ(kit::WriteRegFile(path, section), 1);
    PlatStoreKey* key = PlatOpenStoreFile(path.c_str(), "Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    char buf[32];
    uint32_t size = sizeof buf;
    ASSERT_EQ(PlatQueryStoreValue(key, "FontName", buf, &size), 1);
    EXPECT_EQ(std::string(buf, size), font + '\0');
    PlatSetStoreString(key, "Other", font.c_str());
    EXPECT_EQ(PlatCloseStoreKey(key), 1);
    std::vector<kit::RegSection> sections;
    std::string error;
    ASSERT_EQ(kit::ParseRegText(ReadFile(path), &sections, &error), 1) << error;
    const kit::RegValue* other = kit::FindRegValue(sections.at(0), "Other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(std::string(other->bytes.begin(), other->bytes.end()), font);
}

namespace {

// Sets one value in the store at `at` and closes it; the close's result, with
// what it printed on standard error in *err.
int SetAutoSkipAndClose(const std::string& at, std::string* err) {
    PlatStoreKey* key = PlatOpenStoreFile(at.c_str(), "Vorn", "tessivon");
    if (!key) {
        return -1;
    }
    int32_t v = 1;
    PlatSetStoreBinary(key, "AutoSkip", &v, 4);
    testing::internal::CaptureStderr();
    int r = PlatCloseStoreKey(key);
    *err = testing::internal::GetCapturedStderr();
    return r;
}

} // namespace

// A store that is a symbolic link into another folder (a dotfile manager's)
// is written to the file the link names; the link stays.
TEST_F(StoreFixture, StoreThatIsALinkIsWrittenThroughIt) {
    std::filesystem::create_directories(dir / "dotfiles");
    WriteFile(dir / "dotfiles/tessivon.reg", kStore);
    std::filesystem::create_symlink("dotfiles/tessivon.reg", path);
    std::string err;
    ASSERT_EQ(SetAutoSkipAndClose(path, &err), 1);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(std::filesystem::read_symlink(path), "dotfiles/tessivon.reg");
    EXPECT_NE(ReadFile(dir / "dotfiles/tessivon.reg").find("\"AutoSkip\"=hex:01,00,00,00\r\n"),
              std::string::npos);
}

// A store the player made read-only, or one whose link names a read-only
// file, stays as it is; one line on standard error says why the settings
// were not written.
TEST_F(StoreFixture, ReadOnlyStoreIsLeftAsItIsAndSaidOnce) {
    struct Case {
        const char* what;
        bool throughLink;
        mode_t mode;
    } cases[] = {{"read-only", false, 0444},
                 {"no permission at all", false, 0},
                 {"a link to a read-only file", true, 0444}};
    for (const Case& c : cases) {
        TempDir t;
        std::string file = t / "real.reg";
        std::string at = c.throughLink ? t / "link.reg" : file;
        WriteFile(file, kStore);
        chmod(file.c_str(), c.mode);
        if (c.throughLink) {
            std::filesystem::create_symlink("real.reg", at);
        }
        struct stat before;
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        std::string err;
        EXPECT_EQ(SetAutoSkipAndClose(at, &err), 0) << c.what;
        EXPECT_EQ(err, "tessivon: the settings were not written: " + at + " is read-only\n")
            << c.what;
        struct stat after;
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        chmod(file.c_str(), 0644);
        EXPECT_EQ(ReadFile(file), kStore) << c.what;
        if (c.throughLink) {
            EXPECT_TRUE(std::filesystem::is_symlink(at)) << c.what;
        }
    }
}

// A write that fails (a file-size limit, a folder gone) leaves the old store
// and says so in one line, with the file and the reason.
TEST_F(StoreFixture, AFailedWriteIsSaidInOneLineWithItsReason) {
    WriteFile(path, kStore);
    PlatStoreKey* key = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    std::string big(20000, '\x11');
    PlatSetStoreBinary(key, "Big", big.data(), uint32_t(big.size()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(WithFileSizeLimit(4096, [&] { return PlatCloseStoreKey(key); }), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tessivon: the settings were not written: " + path + ": " + strerror(EFBIG) + "\n");
    EXPECT_EQ(ReadFile(path), kStore);

    std::filesystem::create_directories(dir / "cfg");
    std::string inCfg = dir / "cfg/tessivon.reg";
    WriteFile(inCfg, kStore);
    key = PlatOpenStoreFile(inCfg.c_str(), "Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    std::filesystem::remove_all(dir / "cfg");
    int32_t v = 1;
    PlatSetStoreBinary(key, "AutoSkip", &v, 4);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlatCloseStoreKey(key), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tessivon: the settings were not written: cannot make a temporary file in " +
                  (dir / "cfg") + ": " + strerror(ENOENT) + "\n");
}

// A store that is a named pipe (no writer), a device or a folder is refused at
// once, with one line naming it; nothing is created or replaced.
TEST_F(StoreFixture, AStoreThatIsNotARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo((dir / "pipe.reg").c_str(), 0644), 0);
    std::filesystem::create_directories(dir / "folder.reg");
    std::filesystem::create_symlink("pipe.reg", dir / "link.reg");
    struct Case {
        std::string path;
        const char* what;
    } cases[] = {
        {dir / "pipe.reg", "a named pipe, not a regular file"},
        {dir / "link.reg", "a named pipe, not a regular file"},
        {dir / "folder.reg", "a folder, not a regular file"},
        {"/dev/null", "a device, not a regular file"},
    };
    for (const Case& c : cases) {
        setenv("TESSIVON_REGISTRY", c.path.c_str(), 1);
        std::string errPath = dir / "err.txt";
        int r = RunInChildWithin(
            30, errPath, [] { return PlatOpenStoreKey("Vorn", "tessivon") == nullptr ? 0 : 1; });
        EXPECT_EQ(r, 0) << c.path << (r == -1 ? ": the open waited" : "");
        EXPECT_EQ(ReadFile(errPath),
                  "tessivon: the file was not opened: " + c.path + " is " + c.what + "\n");
        std::filesystem::remove(errPath);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.reg"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.reg"));
}

// The clean-up of the store's folders: the folder of the store and, for a
// link, that of the file it names; the leftovers of writes go, the rest stays.
TEST_F(StoreFixture, StoreLeftoversGoFromBothFolders) {
    std::filesystem::create_directories(dir / "dotfiles");
    WriteFile(dir / "dotfiles/tessivon.reg", kStore);
    std::filesystem::create_symlink("dotfiles/tessivon.reg", path);
    for (const char* name : {".tessivon-tmp-77-0-Aa11Bb", "dotfiles/.tessivon-tmp-77-1-Cc22Dd",
                             "other.reg", "dotfiles/.tessivon-tmp-notours"}) {
        WriteFile(dir / name, "left");
    }
    PlatRemoveStoreLeftovers("Vorn", "tessivon");
    EXPECT_FALSE(std::filesystem::exists(dir / ".tessivon-tmp-77-0-Aa11Bb"));
    EXPECT_FALSE(std::filesystem::exists(dir / "dotfiles/.tessivon-tmp-77-1-Cc22Dd"));
    EXPECT_TRUE(std::filesystem::exists(dir / "other.reg"));
    EXPECT_TRUE(std::filesystem::exists(dir / "dotfiles/.tessivon-tmp-notours"));
    EXPECT_EQ(ReadFile(path), kStore);
}
