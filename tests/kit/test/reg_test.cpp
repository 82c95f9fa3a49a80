// Settings file writer and reader: exact REGEDIT4 text, the settings table, and
// round trips through the kit's own reader.
#include "kit/reg.h"

#include <gtest/gtest.h>

namespace {

using kit::Bytes;
using kit::RegSection;

// InstallType is four little-endian bytes written as hex. A dword is eight lowercase hex digits.
// Each setting number takes four little-endian bytes, so -1 gives ff,ff,ff,ff and 300 gives
// 2c,01,00,00. An empty binary is a bare hex:.
TEST(RegWriter, WritesInstallerValuesAndEveryValueKind) {
    RegSection section;
    // Inside quotes, each backslash and double quote gets a backslash in front of it, as the
    // expected InstallSrc line shows.
    kit::SetInstallValues(section, 2, "/opt/game dir", "C:\\src \"q\"");
    kit::SetRegDword(section, "Raw", 0x12ab);
    kit::SetSettingNumbers(section, "WndPos", {-1, 300});
    kit::SetRegBinary(section, "Empty", {});
    EXPECT_EQ(kit::WriteRegText(section), "REGEDIT4\n"
                                          "\n"
                                          "[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
                                          "\"InstallType\"=hex:02,00,00,00\n"
                                          "\"InstallDir\"=\"/opt/game dir\"\n"
                                          "\"InstallSrc\"=\"C:\\\\src \\\"q\\\"\"\n"
                                          "\"Raw\"=dword:000012ab\n"
                                          "\"WndPos\"=hex:ff,ff,ff,ff,2c,01,00,00\n"
                                          "\"Empty\"=hex:\n"
                                          "\n");
}

TEST(RegWriter, ReplacesAValueOfTheSameNameInAnyCase) {
    RegSection section;
    kit::SetSettingNumbers(section, "MsgSpeed", {1});
    // Names compare without case, so this call replaces the first value: one value remains,
    // spelled MsgSpeed and holding 3.
    kit::SetSettingNumbers(section, "msgspeed", {3});
    ASSERT_EQ(section.values.size(), 1u);
    EXPECT_EQ(section.values[0].name, "MsgSpeed"); // the setting's own spelling
    EXPECT_EQ(section.values[0].bytes, (Bytes{3, 0, 0, 0}));
}

TEST(RegWriter, SettingsTableHasEveryValueWithItsSize) {
    const auto& settings = kit::ListSettings();
    // Sizes are in bytes, four per number, so Volume and Mute hold four numbers and WndPos and
    // MsgPos hold two.
    ASSERT_EQ(settings.size(), 22u);
    const std::pair<const char*, uint32_t> expected[] = {
        {"InstallType", 4},  {"Volume", 16},      {"MsgSpeed", 4},    {"AutoMsg", 4},
        {"SkipType", 4},     {"RButtonMode", 4},  {"UseFilt", 4},     {"AutoSkip", 4},
        {"DisplayMode", 4},  {"Mute", 16},        {"FontShadow", 4},  {"EnableJoyPad", 4},
        {"SystemDraw", 4},   {"EffectSkip", 4},   {"DeactiveSnd", 4}, {"DisableLaugh", 4},
        {"TVFrame", 4},      {"WndPos", 8},       {"MsgPos", 8},      {"FontName", 1024},
        {"InstallDir", 260}, {"InstallSrc", 260},
    };
    for (size_t i = 0; i < settings.size(); i++) {
        EXPECT_STREQ(settings[i].name, expected[i].first);
        EXPECT_EQ(settings[i].size, expected[i].second) << expected[i].first;
    }
    // FindSetting also ignores case, and it gives nullptr for a name not in the table.
    EXPECT_EQ(kit::FindSetting("fontname")->kind, kit::SettingKind::Text);
    EXPECT_EQ(kit::FindSetting("Nope"), nullptr);
}

TEST(RegWriter, RefusesNumbersThatDoNotMatchTheSetting) {
    RegSection section;
    // A number list must fill the setting exactly: 4 x 4 = 16 bytes fits Volume, but 2 numbers do
    // not. Text settings and unknown names take no numbers.
    EXPECT_EQ(kit::SetSettingNumbers(section, "Volume", {1, 2, 3, 4}), 1);
    EXPECT_EQ(kit::SetSettingNumbers(section, "Volume", {1, 2}), 0);
    EXPECT_EQ(kit::SetSettingNumbers(section, "MsgPos", {1}), 0);
    EXPECT_EQ(kit::SetSettingNumbers(section, "FontName", {1}), 0);
    EXPECT_EQ(kit::SetSettingNumbers(section, "Unknown", {1}), 0);
    EXPECT_EQ(kit::SetSettingText(section, "MsgSpeed", "x"), 0);
    EXPECT_EQ(kit::SetSettingText(section, "FontName", "IPAGothic"), 1);
    // Refused calls store nothing, so only Volume and FontName are kept, in that order.
    ASSERT_EQ(section.values.size(), 2u);
    EXPECT_EQ(section.values[0].bytes, (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
}

TEST(RegReader, ReadsBackWhatTheWriterWrote) {
    RegSection section;
    kit::SetInstallValues(section, 1, "/a\\b", "");
    Bytes big;
    for (int i = 0; i < 100; i++) {
        big.push_back(static_cast<uint8_t>(i * 7));
    }
    // 100 bytes make a hex list of about 300 characters in a single value.
    kit::SetRegBinary(section, "Big", big);
    kit::SetRegDword(section, "D", 0xdeadbeef);
    kit::SetRegString(section, "FontName", "\x82\x6c\x82\x72 \"x\"");
    for (bool crlf : {false, true}) {
        for (bool wrap : {false, true}) {
            // The second argument picks CRLF line ends and wrapping. A wrapped line ends in a
            // backslash and goes on after two spaces.
            std::string text = kit::WriteRegText(section, {crlf, wrap});
            if (wrap) {
                EXPECT_NE(text.find(crlf ? "\\\r\n  " : "\\\n  "), std::string::npos);
            }
            std::vector<RegSection> parsed;
            std::string error;
            // ParseRegText returns true on success. The writer's section must come back with the
            // same names, types and bytes, in the same order.
            ASSERT_TRUE(kit::ParseRegText(text, &parsed, &error)) << error;
            const RegSection* found = kit::FindRegSection(parsed);
            ASSERT_NE(found, nullptr);
            ASSERT_EQ(found->values.size(), section.values.size());
            for (size_t i = 0; i < section.values.size(); i++) {
                EXPECT_EQ(found->values[i].name, section.values[i].name);
                EXPECT_EQ(found->values[i].type, section.values[i].type);
                EXPECT_EQ(found->values[i].bytes, section.values[i].bytes)
                    << section.values[i].name << " crlf " << crlf << " wrap " << wrap;
            }
        }
    }
}

TEST(RegReader, ToleratesCommentsCaseAndOtherSections) {
    std::vector<RegSection> parsed;
    std::string error;
    // The header line ends in CRLF, and the other key's section stays separate. The wanted key
    // differs only in case, and the hex list has a space after a comma.
    ASSERT_TRUE(kit::ParseRegText("REGEDIT4\r\n"
                                  "; a comment\n"
                                  "[HKEY_CURRENT_USER\\software\\Other]\n"
                                  "\"X\"=dword:00000001\n"
                                  "[HKEY_CURRENT_USER\\Software\\Vorn\\tessivon]\n"
                                  "\"Volume\"=hex:e8,03,00,00, 64,00,00,00\n"
                                  "@=\"default\"\n",
                                  &parsed, &error))
        << error;
    ASSERT_EQ(parsed.size(), 2u);
    const RegSection* section = kit::FindRegSection(parsed);
    ASSERT_NE(section, nullptr);
    // FindRegValue ignores case, and the empty name finds the @ value.
    const kit::RegValue* volume = kit::FindRegValue(*section, "VOLUME");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->bytes, (Bytes{0xe8, 3, 0, 0, 100, 0, 0, 0}));
    ASSERT_NE(kit::FindRegValue(*section, ""), nullptr);
}

TEST(RegReader, AContinuedLineEndsWhereNoLineCanGoOnIt) {
    std::vector<RegSection> parsed;
    std::string error;
    ASSERT_TRUE(kit::ParseRegText("REGEDIT4\n"
                                  "[a]\n"
                                  "; a comment ending in \\\n"
                                  "\"A\"=hex:01,\\\n"
                                  "  02,\\\n"
                                  "\n"
                                  "\"B\"=hex:03\\\n"
                                  "[b]\n"
                                  "\"S\"=\"x\\\\\"\n"
                                  "\"C\" = hex:04,\\\r\n"
                                  "\t05,\\",
                                  &parsed, &error))
        << error;
    ASSERT_EQ(parsed.size(), 2u);
    ASSERT_EQ(parsed[0].values.size(), 2u);
    EXPECT_EQ(kit::FindRegValue(parsed[0], "A")->bytes, (Bytes{1, 2}));
    EXPECT_EQ(kit::FindRegValue(parsed[0], "B")->bytes, (Bytes{3}));
    ASSERT_EQ(parsed[1].values.size(), 2u);
    EXPECT_EQ(kit::FindRegValue(parsed[1], "S")->bytes, (Bytes{'x', '\\'}));
    EXPECT_EQ(kit::FindRegValue(parsed[1], "C")->bytes, (Bytes{4, 5}));
}

TEST(RegWriter, DoubleByteTextKeepsItsSecondBytes) {
    // "ソ表" ends both characters in 0x5C: not an escape, so not escaped.
    RegSection section;
    // Only the fifth byte, a real backslash, is doubled in the written text, and the final lone
    // 0x82 passes through. The reader restores all six bytes.
    kit::SetRegString(section, "FontName", "\x83\x5c\x95\x5c\\\x82");
    std::string text = kit::WriteRegText(section);
    EXPECT_NE(text.find("\"FontName\"=\"\x83\x5c\x95\x5c\\\\\x82\"\n"), std::string::npos) << text;
    std::vector<RegSection> parsed;
    std::string error;
    ASSERT_TRUE(kit::ParseRegText(text, &parsed, &error)) << error;
    EXPECT_EQ(kit::FindRegValue(parsed[0], "FontName")->bytes,
              kit::ToBytes("\x83\x5c\x95\x5c\\\x82"));
}

TEST(RegReader, ReportsTheLineOfWhatItCannotRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "line 1"},
        {"Windows Registry Editor\n", "line 1"},
        {"REGEDIT4\n\"A\"=dword:00000001\n", "line 2"},
        {"REGEDIT4\n[s]\n\"A\"=hex:0g\n", "line 3"},
        {"REGEDIT4\n[s]\n\"A\"=hex:01,\n", "line 3"},
        {"REGEDIT4\n[s]\n\"A\"=dword:1\n", "line 3"},
        {"REGEDIT4\n[s]\n\n\"A\"=\"open\n", "line 4"},
        {"REGEDIT4\n[s]\nA=hex:01\n", "line 3"},
        {"REGEDIT4\n[s\n", "line 2"},
    };
    for (const auto& [text, where] : cases) {
        std::vector<RegSection> parsed;
        std::string error;
        EXPECT_FALSE(kit::ParseRegText(text, &parsed, &error)) << text;
        // rfind(where, 0) returns 0 only when the error begins with where.
        EXPECT_EQ(error.rfind(where, 0), 0u) << text << " -> " << error;
    }
}

} // namespace
