#include "platform/plat_store.h"
#include "plat_test_util.h"

#include <gtest/gtest.h>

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

const char kStore[] =
    "REGEDIT4\r\n"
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
    EXPECT_EQ(PlatQueryStoreValue(key, "volume", vol, &size), 1);  // names ignore case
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
    EXPECT_EQ(PlatQueryStoreValue(key, "InstallDir", dir, &size), 1);  // typed hex: its bytes
    EXPECT_EQ(size, 3u);
    EXPECT_STREQ(dir, "/g");
    // Values of other sections, unknown types and deletions are not values of the key.
    EXPECT_EQ(QueryInt(key, "AutoSkip", &v), 0);
    EXPECT_EQ(QueryInt(key, "Future", &v), 0);
    EXPECT_EQ(QueryInt(key, "Deleted", &v), 0);
    EXPECT_EQ(QueryInt(key, "Missing", &v), 0);
    EXPECT_EQ(PlatCloseStoreKey(key), 1);
    EXPECT_EQ(ReadFile(path), kStore);  // nothing set, nothing written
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
    EXPECT_EQ(PlatQueryStoreValue(key, "Volume", nullptr, &size), 1);  // size only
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
    PlatSetStoreString(key, "NewFont", "\x82\x6c\x82\x72 \x83\x5c\"q\"\\");  // "ＭＳ ソ"q"\"
    int32_t pos[2] = {-50, 10};
    PlatSetStoreBinary(key, "WndPos", pos, sizeof pos);
    EXPECT_EQ(PlatCloseStoreKey(key), 1);
    const char expected[] =
        "REGEDIT4\r\n"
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
// cannot be written as it is: the reader takes the closing quote for that
// second byte, so the value would never read again and every run would add
// it once more. The incomplete character is left out; the rest reads back.
TEST_F(StoreFixture, ATextEndingInAnIncompleteCharacterStillReadsBack) {
    // The store the fuzz target found it with: a font name of a lead byte
    // and a NUL, which the settings read as the text "\x82".
    const char found[] = "REGEDIT4\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
                         "\"FontName\"=\"\x82\0\"";
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"\x82", ""},
        {"IPA\x82", "IPA"},
        {"\x82\x82\x82", "\x82\x82"},             // a whole character, then an incomplete one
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
    WriteFile(path, "[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\r\n");  // no header
    EXPECT_EQ(PlatOpenStoreKey("Vorn", "tessivon"), nullptr);
    EXPECT_EQ(PlatCloseStoreKey(nullptr), 1);
}

TEST_F(StoreFixture, DamagedLinesAreKeptAndIgnored) {
    const char damaged[] =
        "REGEDIT4\n"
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
                             "Trailing", "NoEquals", "Unterminated name", "Good"})
        EXPECT_EQ(QueryInt(key, name, &v), 0) << name;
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
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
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
