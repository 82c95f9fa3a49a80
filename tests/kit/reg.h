// The settings store as a REGEDIT4 text file: a writer for tests and the tool,
// the table of the game's settings (name, size, kind), and a small reader of its
// own so tests can compare what the program wrote.
#pragma once
#include "kit/kit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

inline constexpr const char* kRegSection = "HKEY_CURRENT_USER\\software\\Vorn\\tessivon";

enum class RegType {
    Binary, // "Name"=hex:xx,xx,...
    Dword,  // "Name"=dword:xxxxxxxx (4 bytes little-endian)
    String, // "Name"="text" (bytes without the NUL)
};

struct RegValue {
    std::string name;
    RegType type = RegType::Binary;
    Bytes bytes;
};

struct RegSection {
    std::string name = kRegSection;
    std::vector<RegValue> values;
};

struct RegWriteOptions {
    bool crlf = false;    // line ends "\r\n" instead of "\n"
    bool wrapHex = false; // long hex values continue on further lines ("\" at line end)
};

// How each setting is stored: binary numbers of 4, 8 or 16 bytes, or text.
enum class SettingKind { Int, Point, Array4, Text };

struct SettingInfo {
    const char* name;
    SettingKind kind;
    uint32_t size; // bytes of the field (the text fields' buffer size)
};

// The 22 settings in their declared order.
const std::vector<SettingInfo>& ListSettings();
// Finds a setting by name (ASCII case-insensitive); nullptr when unknown.
const SettingInfo* FindSetting(const std::string& name);

std::string WriteRegText(const std::vector<RegSection>& sections, const RegWriteOptions& options);
std::string WriteRegText(const RegSection& section, const RegWriteOptions& options = {});
int WriteRegFile(const std::string& path, const RegSection& section,
                 const RegWriteOptions& options = {});

// Adds or replaces a value (names compare ASCII case-insensitively, as the store's).
void SetRegValue(RegSection& section, const RegValue& value);
void SetRegBinary(RegSection& section, const std::string& name, const Bytes& bytes);
void SetRegDword(RegSection& section, const std::string& name, uint32_t value);
void SetRegString(RegSection& section, const std::string& name, const std::string& text);

// A setting by name with its own size: Int takes 1 value, Point 2, Array4 4.
// Result 1, or 0 when the name is unknown, is a text setting or the count is wrong.
int SetSettingNumbers(RegSection& section, const std::string& name,
                      const std::vector<int32_t>& values);
int SetSettingText(RegSection& section, const std::string& name, const std::string& text);

// The installer's three values: InstallType as 4 binary bytes, InstallDir and
// InstallSrc as strings.
void SetInstallValues(RegSection& section, int32_t installType, const std::string& installDir,
                      const std::string& installSrc);

// The values an installer writes into a new store, each set only when the
// section does not hold it yet: full volumes (1000 for every class), the
// message window at the bottom of the screen (MsgPos 92,410), a brisk text
// speed (MsgSpeed 1), the pad read (EnableJoyPad 1), a readable auto-mode
// pace (AutoMsg 8) and the face the engine falls back to as FontName.
void SetInstallerDefaults(RegSection& section);

// 1 when a and b are equal ignoring the case of ASCII letters (as value and
// section names compare).
int EqualsIgnoringAsciiCase(const std::string& a, const std::string& b);

// A name or a text as a quoted REGEDIT4 string: '\\' and '"' are escaped, the
// second byte of a code page 932 character never is.
std::string QuoteRegString(const std::string& text);

// Reads a REGEDIT4 text. A hex value whose line ends in '\\' goes on over the
// next line; the end of the text, a blank line and a section line end it
// where it stands. Result 1, or 0 with *error ("line N: ...") on text the
// reader does not understand.
int ParseRegText(const std::string& text, std::vector<RegSection>* sections, std::string* error);
const RegSection* FindRegSection(const std::vector<RegSection>& sections,
                                 const std::string& name = kRegSection);
const RegValue* FindRegValue(const RegSection& section, const std::string& name);

} // namespace kit
