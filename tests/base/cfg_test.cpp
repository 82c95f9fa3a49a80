/*
 * Tests loading and saving the game's settings through a registry-style text file. SetUp clears
 * gSettings and points the TESSIVON_REGISTRY environment variable at a store file in a fresh
 * temporary directory. WriteStore writes a section with the kit's writer, and ReadStore parses the
 * file back to compare values byte for byte. The tests cover several cases: LoadCfg fails without
 * our key, short values fill only what they cover, oversized ones are skipped, and texts that fill
 * their field are ended. SaveCfg writes nineteen values and leaves install and unknown values as
 * they were.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kit/reg.h"
#include "base/cfg.h"
#include "base/base_blocks.h"
#include "test_util.h"

namespace {

using testutil::TempDir;

class CfgTest : public testing::Test {
  protected:
    void SetUp() override {
        testutil::UseHeadlessPlatform();
        gSettings = {};
        storePath_ = tmp_ / "store.reg";
        // The 1 replaces any value left by an earlier test, so each test reads and writes only its
        // own temporary store.
        setenv("TESSIVON_REGISTRY", storePath_.c_str(), 1);
    }
    void WriteStore(const kit::RegSection& section) {
        ASSERT_EQ(kit::WriteRegFile(storePath_, section), 1);
    }
    kit::RegSection ReadStore() {
        std::string text;
        kit::Bytes bytes;
        EXPECT_EQ(kit::ReadFileBytes(storePath_, &bytes), 1);
        std::vector<kit::RegSection> sections;
        std::string error;
        EXPECT_EQ(kit::ParseRegText(std::string(bytes.begin(), bytes.end()), &sections, &error), 1)
            << error;
        // When no section is found, an empty one is returned after the recorded failure, so the
        // caller gets a value instead of a null pointer.
        const kit::RegSection* section = kit::FindRegSection(sections);
        EXPECT_NE(section, nullptr);
        return section != nullptr ? *section : kit::RegSection{};
    }
    TempDir tmp_;
    std::string storePath_;
};

TEST_F(CfgTest, MissingStoreFailsAndCreatesNothing) {
    // No store file means no key: LoadCfg returns 0, and the check below shows it did not create
    // the file.
    EXPECT_EQ(LoadCfg("Vorn", "tessivon"), 0);
    EXPECT_FALSE(std::filesystem::exists(storePath_));
    // A store with another program's section only is no key of ours either.
    kit::RegSection other;
    other.name = "HKEY_CURRENT_USER\\software\\Vorn\\other";
    WriteStore(other);
    EXPECT_EQ(LoadCfg("Vorn", "tessivon"), 0);
}

TEST_F(CfgTest, OnlyTheKeyGivesEveryValueZero) {
    WriteStore(kit::RegSection{});
    gSettings.MsgSpeed = 7; // proves the load does not clear what it does not find
    ASSERT_EQ(LoadCfg("Vorn", "tessivon"), 1);
    Settings expected = {};
    expected.MsgSpeed = 7;
    // Comparing the whole Settings with memcmp shows that every field other than MsgSpeed stayed
    // zero.
    EXPECT_EQ(memcmp(&gSettings, &expected, sizeof expected), 0);
    gSettings = {};
    ASSERT_EQ(LoadCfg("Vorn", "tessivon"), 1);
    EXPECT_EQ(GetDisplayMode(), 0);
    CfgPoint pos{1, 1};
    GetWndPos(&pos);
    EXPECT_EQ(pos.x, 0);
    EXPECT_EQ(pos.y, 0);
    EXPECT_STREQ(GetFontName(), "");
    EXPECT_STREQ(GetInstallSrc(), "");
}

TEST_F(CfgTest, ReadsEveryValueByItsSize) {
    kit::RegSection s;
    // Install type 2 plus the two install paths, read back below by GetInstallType, GetInstallDir
    // and GetInstallSrc.
    kit::SetInstallValues(s, 2, "/games/dir", "/games/src");
    kit::SetSettingNumbers(s, "Volume", {100, 200, 300, 400});
    kit::SetSettingNumbers(s, "Mute", {0, 1, 0, 1});
    kit::SetSettingNumbers(s, "WndPos", {-50, 10});
    kit::SetSettingNumbers(s, "MsgPos", {700, 500});
    kit::SetSettingNumbers(s, "MsgSpeed", {3});
    kit::SetRegDword(s, "AutoMsg", 5); // a dword value reads as its 4 bytes
    kit::SetSettingText(s, "FontName", "IPAGothic");
    WriteStore(s);
    ASSERT_EQ(LoadCfg("Vorn", "tessivon"), 1);
    EXPECT_EQ(GetInstallType(), 2);
    EXPECT_STREQ(GetInstallDir(), "/games/dir");
    EXPECT_STREQ(GetInstallSrc(), "/games/src");
    EXPECT_EQ(GetVolume(0), 100);
    EXPECT_EQ(GetVolume(3), 400);
    EXPECT_EQ(GetMute(1), 1);
    EXPECT_EQ(GetMsgSpeed(), 3);
    EXPECT_EQ(GetAutoMsg(), 5);
    EXPECT_STREQ(GetFontName(), "IPAGothic");
    CfgPoint pos;
    GetWndPos(&pos);
    EXPECT_EQ(pos.x, -50);
    EXPECT_EQ(pos.y, 10);
    // The message window is pulled back onto the screen in the copy only.
    GetMsgPos(&pos);
    EXPECT_EQ(pos.x, 184);
    EXPECT_EQ(pos.y, 418);
    EXPECT_EQ(gSettings.MsgPos.x, 700);
    EXPECT_EQ(gSettings.MsgPos.y, 500);
}

TEST_F(CfgTest, ShortAndOversizedValues) {
    kit::RegSection s;
    // 8 bytes of Volume set classes 0 and 1 only; 20 bytes of Mute are skipped whole.
    kit::SetRegBinary(s, "Volume", {1, 0, 0, 0, 2, 0, 0, 0});
    kit::SetRegBinary(s, "Mute", kit::Bytes(20, 1));
    // Five bytes are more than MsgSpeed holds, so the value is skipped and the field keeps its
    // zero.
    kit::SetRegBinary(s, "MsgSpeed", kit::Bytes(5, 1));
    WriteStore(s);
    // These preset values prove what the load leaves alone: Volume[2] lies past the 8 bytes given,
    // and Mute is skipped whole.
    gSettings.Volume[2] = 9;
    gSettings.Mute[0] = 4;
    ASSERT_EQ(LoadCfg("Vorn", "tessivon"), 1);
    EXPECT_EQ(GetVolume(0), 1);
    EXPECT_EQ(GetVolume(1), 2);
    EXPECT_EQ(GetVolume(2), 9);
    EXPECT_EQ(GetMute(0), 4);
    EXPECT_EQ(GetMsgSpeed(), 0);
}

TEST_F(CfgTest, TextsThatFillTheirFieldStillEnd) {
    kit::RegSection s;
    // Exactly 260 bytes without a NUL: the field takes them, and its last byte
    // becomes the end so nothing reads past it.
    kit::SetRegBinary(s, "InstallDir", kit::Bytes(PATH_SIZE, 'd'));
    kit::SetRegBinary(s, "FontName", kit::Bytes(FONT_NAME_SIZE, 'f'));
    WriteStore(s);
    ASSERT_EQ(LoadCfg("Vorn", "tessivon"), 1);
    // A field of PATH_SIZE bytes keeps PATH_SIZE - 1 characters, because its last byte is
    // overwritten with the NUL.
    EXPECT_EQ(strlen(GetInstallDir()), size_t{PATH_SIZE - 1});
    EXPECT_EQ(strlen(GetFontName()), size_t{FONT_NAME_SIZE - 1});
}

TEST_F(CfgTest, SaveWritesTheNineteenValuesAndKeepsTheRest) {
    kit::RegSection s;
    // The quotes and backslashes in this path must survive the text store's escaping, as the check
    // after the reload shows.
    kit::SetInstallValues(s, 2, "C:\\Game \"dir\"", "D:\\src");
    kit::SetRegString(s, "SomethingElse", "kept as it is");
    kit::SetRegBinary(s, "Unknown", {9, 8, 7});
    kit::SetSettingNumbers(s, "UseFilt", {1});
    WriteStore(s);
    ASSERT_EQ(LoadCfg("Vorn", "tessivon"), 1);
    kit::RegSection before = ReadStore();

    SetVolume(700, 2);
    SetDisplayMode(1);
    SetFontName("IPAGothic");
    CfgPoint pos{12, 34};
    SetWndPos(&pos);
    gSettings.InstallType = 99; // never written back
    ASSERT_EQ(SaveCfg("Vorn", "tessivon"), 1);

    kit::RegSection after = ReadStore();
    // Each of these values must come back with the same bytes and type, so the save did not
    // rewrite install values or values it does not know.
    for (const char* name :
         {"InstallType", "InstallDir", "InstallSrc", "SomethingElse", "Unknown"}) {
        const kit::RegValue* a = kit::FindRegValue(before, name);
        const kit::RegValue* b = kit::FindRegValue(after, name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(a->bytes, b->bytes) << name;
        EXPECT_EQ(a->type, b->type) << name;
    }
    // The nineteen names SaveCfg writes, whether or not they were set before the load.
    const char* written[] = {"AutoSkip",     "DisplayMode",  "WndPos",     "Volume",
                             "Mute",         "MsgPos",       "MsgSpeed",   "FontShadow",
                             "EnableJoyPad", "SystemDraw",   "EffectSkip", "FontName",
                             "AutoMsg",      "DisableLaugh", "TVFrame",    "SkipType",
                             "UseFilt",      "RButtonMode",  "DeactiveSnd"};
    for (const char* name : written) {
        EXPECT_NE(kit::FindRegValue(after, name), nullptr) << name;
    }
    // Numbers are written as 4 little-endian bytes each: 1 becomes 01 00 00 00, and the point
    // 12,34 takes 8 bytes.
    EXPECT_EQ(kit::FindRegValue(after, "DisplayMode")->bytes, (kit::Bytes{1, 0, 0, 0}));
    EXPECT_EQ(kit::FindRegValue(after, "WndPos")->bytes, (kit::Bytes{12, 0, 0, 0, 34, 0, 0, 0}));
    EXPECT_EQ(kit::FindRegValue(after, "UseFilt")->bytes, (kit::Bytes{1, 0, 0, 0}));
    // Four volume classes of 4 bytes each give 16 bytes.
    EXPECT_EQ(kit::FindRegValue(after, "Volume")->bytes.size(), 16u);
    const kit::RegValue* font = kit::FindRegValue(after, "FontName");
    // FontName is saved as a string value rather than as raw bytes.
    EXPECT_EQ(font->type, kit::RegType::String);
    EXPECT_EQ(std::string(font->bytes.begin(), font->bytes.end()), "IPAGothic");

    // A second load reads back what was saved.
    gSettings = {};
    ASSERT_EQ(LoadCfg("Vorn", "tessivon"), 1);
    EXPECT_EQ(GetVolume(2), 700);
    EXPECT_EQ(GetDisplayMode(), 1);
    EXPECT_STREQ(GetFontName(), "IPAGothic");
    EXPECT_STREQ(GetInstallDir(), "C:\\Game \"dir\"");
}

// A store whose section ends in a hex value left with its continuation sign
// (as a hand edit may leave it): every setting saved reads back at the next
// start, and run after run the file stays the same.
TEST_F(CfgTest, SettingsSavedAfterAContinuedLastLineReadBack) {
    kit::RegSection s;
    kit::SetInstallValues(s, 2, "/games/dir", "/games/src");
    std::string text = kit::WriteRegText(s);
    text.pop_back(); // no blank line at the end
    // The appended line has no line end, so the continuation backslash is the file's last byte.
    text += "\"Extra\"=hex:01,02,\\";
    ASSERT_EQ(kit::WriteFileText(storePath_, text), 1);

    ASSERT_EQ(LoadCfg("Vorn", "tessivon"), 1);
    SetAutoSkip(1);
    SetMsgSpeed(2);
    ASSERT_EQ(SaveCfg("Vorn", "tessivon"), 1);
    kit::Bytes saved;
    ASSERT_EQ(kit::ReadFileBytes(storePath_, &saved), 1);
    // Two rounds of load and save must give back the saved file's exact bytes, so the continued
    // line neither grows nor gets lost.
    for (int run = 0; run < 2; run++) {
        gSettings = {};
        ASSERT_EQ(LoadCfg("Vorn", "tessivon"), 1);
        EXPECT_EQ(GetAutoSkip(), 1) << "run " << run;
        EXPECT_EQ(GetMsgSpeed(), 2) << "run " << run;
        EXPECT_STREQ(GetInstallDir(), "/games/dir");
        ASSERT_EQ(SaveCfg("Vorn", "tessivon"), 1);
        kit::Bytes again;
        ASSERT_EQ(kit::ReadFileBytes(storePath_, &again), 1);
        EXPECT_EQ(again, saved) << "run " << run;
    }
    // The hand-made line is still the file's last, as it was.
    std::string end = "\"Extra\"=hex:01,02,\\";
    ASSERT_GE(saved.size(), end.size());
    EXPECT_EQ(std::string(saved.end() - long(end.size()), saved.end()), end);
}

TEST_F(CfgTest, SaveWithoutTheKeyWritesNothing) {
    // SaveCfg reports success even though there is no key, yet it creates no store file.
    EXPECT_EQ(SaveCfg("Vorn", "tessivon"), 1);
    EXPECT_FALSE(std::filesystem::exists(storePath_));
}

} // namespace
