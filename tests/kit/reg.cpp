// REGEDIT4 settings file: writer, settings table and a small reader.
#include "kit/reg.h"

#include <algorithm>
#include <cstdio>

#include "platform/plat_glyph.h" // the face the engine falls back to

namespace kit {

namespace {

// Text is code page 932: a lead byte and the byte after it are one character,
// and the second byte of a character (which may be 0x5C, '\\') is never
// escaped nor read as an escape. A quote or a line end is never a second byte.
bool IsCharPair(const std::string& text, size_t i) {
    // Lead bytes are 0x81 to 0x9F and 0xE0 to 0xFC. A lead byte as the last byte of the text
    // counts as a single byte. A lead byte of 0x95 with a trail of 0x5C is one character, so its
    // 0x5C is left alone.
    auto lead = static_cast<unsigned char>(text[i]);
    if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ||
        i + 1 >= text.size()) {
        return false;
    }
    auto trail = static_cast<unsigned char>(text[i + 1]);
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
}

} // namespace

// Only a to z are folded to upper case. Bytes of 0x80 and above are compared as they are.
int EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return 0;
    }
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) {
            return 0;
        }
    }
    return 1;
}

// Text C:\x becomes "C:\\x", and a quote becomes \". Character pairs are copied untouched.
std::string QuoteRegString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); i++) {
        if (IsCharPair(text, i)) {
            out += text.substr(i, 2);
            i++;
            continue;
        }
        if (text[i] == '\\' || text[i] == '"') {
            out += '\\';
        }
        out += text[i];
    }
    return out + "\"";
}

namespace {

constexpr size_t kWrapColumn = 76; // where wrapped hex lines break, as the registry editor does

// A Dword is read from up to four bytes, lowest first, with missing bytes taken as 0: bytes 10 27
// gives dword:00002710. A Binary falls through to the hex list below.
std::string FormatValue(const RegValue& value, const RegWriteOptions& options, const char* eol) {
    std::string line = QuoteRegString(value.name) + "=";
    char hex[16];
    switch (value.type) {
    case RegType::String:
        return line + QuoteRegString(std::string(value.bytes.begin(), value.bytes.end()));
    case RegType::Dword: {
        uint32_t number = 0;
        for (size_t i = 0; i < 4 && i < value.bytes.size(); i++) {
            number |= static_cast<uint32_t>(value.bytes[i]) << (8 * i);
        }
        std::snprintf(hex, sizeof hex, "%08x", number);
        return line + "dword:" + hex;
    }
    case RegType::Binary:
        break;
    }
    // Lines break only after a comma, once the line has reached 76 characters. The line then ends
    // in a backslash and the next one starts with two spaces, so the last byte is never followed
    // by a backslash.
    line += "hex:";
    std::string out;
    for (size_t i = 0; i < value.bytes.size(); i++) {
        std::snprintf(hex, sizeof hex, "%02x", value.bytes[i]);
        line += hex;
        if (i + 1 < value.bytes.size()) {
            line += ',';
            if (options.wrapHex && line.size() >= kWrapColumn) {
                out += line + "\\" + eol;
                line = "  ";
            }
        }
    }
    return out + line;
}

// Each number becomes four bytes through PutU32, so {92, 410} gives 8 bytes. A negative number is
// cast to uint32_t first.
void SetNumbers(Bytes& bytes, const std::vector<int32_t>& values) {
    bytes.clear();
    for (int32_t v : values) {
        PutU32(bytes, static_cast<uint32_t>(v));
    }
}

// Returns -1 for any character that is not a hex digit, and every caller treats that as a failure.
int ParseHexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads a quoted string at text[pos] (pos on the opening quote); moves pos past it.
bool ParseQuoted(const std::string& text, size_t& pos, std::string* out) {
    if (pos >= text.size() || text[pos] != '"') {
        return false;
    }
    out->clear();
    for (pos++; pos < text.size(); pos++) {
        if (IsCharPair(text, pos)) {
            *out += text.substr(pos, 2);
            pos++;
            continue;
        }
        char c = text[pos];
        if (c == '"') {
            pos++;
            return true;
        }
        if (c == '\\' && pos + 1 < text.size()) {
            c = text[++pos];
        }
        *out += c;
    }
    return false;
}

// Only spaces and tabs are trimmed. A line of blanks becomes empty.
std::string TrimBlanks(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return "";
    }
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

bool IsSectionLine(const std::string& text) {
    std::string t = TrimBlanks(text);
    return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// A value ("name" or @) whose data is hex: only such a line goes on over the
// next one when it ends in '\\'.
bool IsHexValueLine(const std::string& text) {
    // For '@', the comma expression sets at to 1 and yields false. For a quoted name, ParseQuoted
    // moves at past the name. "Volume"=hex:e8,03 qualifies, "A"=dword:00000001 does not.
    std::string t = TrimBlanks(text);
    size_t at = 0;
    std::string name;
    if (t.empty() || (t[0] == '@' ? (at = 1, false) : !ParseQuoted(t, at, &name))) {
        return false;
    }
    at = t.find_first_not_of(" \t", at);
    if (at == std::string::npos || t[at] != '=') {
        return false;
    }
    at = t.find_first_not_of(" \t", at + 1);
    return at != std::string::npos && t.compare(at, 3, "hex") == 0 && at + 3 < t.size() &&
           (t[at + 3] == ':' || t[at + 3] == '(');
}

// The form is chosen by the leading characters. A string must end exactly at its closing quote. A
// dword needs exactly eight hex digits: dword:00002710 reads as 10000, stored with PutU32 as
// SetRegDword stores it.
bool ParseData(const std::string& data, RegValue* value) {
    value->bytes.clear();
    if (!data.empty() && data[0] == '"') {
        size_t pos = 0;
        std::string text;
        if (!ParseQuoted(data, pos, &text) || pos != data.size()) {
            return false;
        }
        value->type = RegType::String;
        value->bytes = ToBytes(text);
        return true;
    }
    if (data.rfind("dword:", 0) == 0) {
        std::string digits = data.substr(6);
        if (digits.size() != 8) {
            return false;
        }
        uint32_t number = 0;
        for (char c : digits) {
            int d = ParseHexDigit(c);
            if (d < 0) {
                return false;
            }
            number = number << 4 | static_cast<uint32_t>(d);
        }
        value->type = RegType::Dword;
        PutU32(value->bytes, number);
        return true;
    }
    size_t colon = data.find(':');
    std::string kind = data.substr(0, colon);
    // hex(n): is also accepted, its type number is ignored and the value becomes Binary.
    if (colon == std::string::npos || (kind != "hex" && kind.rfind("hex(", 0) != 0)) {
        return false;
    }
    value->type = RegType::Binary;
    std::string list;
    // Blanks anywhere in the list are removed, so "e8, 03" reads as e8,03. An empty list gives a
    // value with no bytes.
    for (size_t i = colon + 1; i < data.size(); i++) {
        if (data[i] != ' ' && data[i] != '\t') {
            list += data[i];
        }
    }
    if (list.empty()) {
        return true;
    }
    size_t pos = 0;
    // Each byte must be exactly two digits, and a trailing comma fails the length check. So "1,2"
    // and "01,02," are both refused.
    while (true) {
        if (pos + 2 > list.size()) {
            return false;
        }
        int high = ParseHexDigit(list[pos]);
        int low = ParseHexDigit(list[pos + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        value->bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        pos += 2;
        if (pos == list.size()) {
            return true;
        }
        if (list[pos] != ',') {
            return false;
        }
        pos++;
    }
}

// A hex list cut short by the end of its value may end in the ',' that waited
// for more bytes: "01,02," reads as "01,02".
void DropDanglingComma(std::string* line) {
    // The comma is dropped only when a hex digit stands before it. "hex:," keeps its comma,
    // because ':' comes before it, and then fails in ParseData.
    size_t comma = line->find_last_not_of(" \t");
    if (comma == std::string::npos || comma == 0 || (*line)[comma] != ',') {
        return;
    }
    size_t before = line->find_last_not_of(" \t", comma - 1);
    if (before != std::string::npos && ParseHexDigit((*line)[before]) >= 0) {
        line->erase(comma);
    }
}

} // namespace

// The table is built once. For the numeric kinds the size is four bytes for each number (Int 1,
// Point 2, Array4 4), and SetSettingNumbers checks it.
const std::vector<SettingInfo>& ListSettings() {
    static const std::vector<SettingInfo> settings = {
        {"InstallType", SettingKind::Int, 4},   {"Volume", SettingKind::Array4, 16},
        {"MsgSpeed", SettingKind::Int, 4},      {"AutoMsg", SettingKind::Int, 4},
        {"SkipType", SettingKind::Int, 4},      {"RButtonMode", SettingKind::Int, 4},
        {"UseFilt", SettingKind::Int, 4},       {"AutoSkip", SettingKind::Int, 4},
        {"DisplayMode", SettingKind::Int, 4},   {"Mute", SettingKind::Array4, 16},
        {"FontShadow", SettingKind::Int, 4},    {"EnableJoyPad", SettingKind::Int, 4},
        {"SystemDraw", SettingKind::Int, 4},    {"EffectSkip", SettingKind::Int, 4},
        {"DeactiveSnd", SettingKind::Int, 4},   {"DisableLaugh", SettingKind::Int, 4},
        {"TVFrame", SettingKind::Int, 4},       {"WndPos", SettingKind::Point, 8},
        {"MsgPos", SettingKind::Point, 8},      {"FontName", SettingKind::Text, 1024},
        {"InstallDir", SettingKind::Text, 260}, {"InstallSrc", SettingKind::Text, 260},
    };
    return settings;
}

// The name is matched ignoring ASCII case. The pointer returned points into the static table, so
// it stays valid.
const SettingInfo* FindSetting(const std::string& name) {
    for (const SettingInfo& info : ListSettings()) {
        if (EqualsIgnoringAsciiCase(info.name, name)) {
            return &info;
        }
    }
    return nullptr;
}

// One value "A" of 1 in section K gives REGEDIT4, a blank line, [K], "A"=dword:00000001 and a
// closing blank line. Each section is preceded by a blank line.
std::string WriteRegText(const std::vector<RegSection>& sections, const RegWriteOptions& options) {
    const char* eol = options.crlf ? "\r\n" : "\n";
    std::string text = std::string("REGEDIT4") + eol;
    for (const RegSection& section : sections) {
        text += eol;
        text += "[" + section.name + "]" + eol;
        for (const RegValue& value : section.values) {
            text += FormatValue(value, options, eol) + eol;
        }
    }
    return text + eol;
}

std::string WriteRegText(const RegSection& section, const RegWriteOptions& options) {
    return WriteRegText(std::vector<RegSection>{section}, options);
}

int WriteRegFile(const std::string& path, const RegSection& section,
                 const RegWriteOptions& options) {
    return WriteFileText(path, WriteRegText(section, options));
}

// The first value whose name matches ignoring case is replaced in place, its position kept and its
// name taken from the new value. Otherwise the value is appended.
void SetRegValue(RegSection& section, const RegValue& value) {
    for (RegValue& existing : section.values) {
        if (EqualsIgnoringAsciiCase(existing.name, value.name)) {
            existing = value;
            return;
        }
    }
    section.values.push_back(value);
}

void SetRegBinary(RegSection& section, const std::string& name, const Bytes& bytes) {
    SetRegValue(section, RegValue{name, RegType::Binary, bytes});
}

void SetRegDword(RegSection& section, const std::string& name, uint32_t value) {
    RegValue reg{name, RegType::Dword, {}};
    PutU32(reg.bytes, value);
    SetRegValue(section, reg);
}

void SetRegString(RegSection& section, const std::string& name, const std::string& text) {
    SetRegValue(section, RegValue{name, RegType::String, ToBytes(text)});
}

// Unknown names, Text settings and wrong counts are refused: Volume needs 4 numbers and WndPos
// needs 2. The value is stored as Binary under the table's spelling, so "volume" is written as
// Volume.
int SetSettingNumbers(RegSection& section, const std::string& name,
                      const std::vector<int32_t>& values) {
    const SettingInfo* info = FindSetting(name);
    if (info == nullptr || info->kind == SettingKind::Text || values.size() * 4 != info->size) {
        return 0;
    }
    RegValue reg{info->name, RegType::Binary, {}};
    SetNumbers(reg.bytes, values);
    SetRegValue(section, reg);
    return 1;
}

// Only Text settings are accepted. The length is not checked against the table's size.
int SetSettingText(RegSection& section, const std::string& name, const std::string& text) {
    const SettingInfo* info = FindSetting(name);
    if (info == nullptr || info->kind != SettingKind::Text) {
        return 0;
    }
    SetRegString(section, info->name, text);
    return 1;
}

// The results are not checked. The values are stored under the table's spellings.
void SetInstallValues(RegSection& section, int32_t installType, const std::string& installDir,
                      const std::string& installSrc) {
    SetSettingNumbers(section, "InstallType", {installType});
    SetSettingText(section, "InstallDir", installDir);
    SetSettingText(section, "InstallSrc", installSrc);
}

// Only values missing from the section are set, so values already there are kept. The lookup
// ignores ASCII case.
void SetInstallerDefaults(RegSection& section) {
    // Without these a store plays silently (every volume 0), with the
    // slowest text, the shortest auto wait, an empty font box on the settings
    // screen and the message window in the screen's corner. AutoMsg 8 waits
    // 60 ms a byte of a message once it is whole, so lines of 10 to 25
    // characters stay 1.2 to 3 seconds, a pace a reader can follow.
    struct Default {
        const char* name;
        std::vector<int32_t> numbers;
    };
    static const Default kNumbers[] = {
        {"Volume", {1000, 1000, 1000, 1000}},
        {"MsgPos", {92, 410}},
        {"MsgSpeed", {1}},
        {"EnableJoyPad", {1}},
        {"AutoMsg", {8}},
    };
    for (const Default& value : kNumbers) {
        if (FindRegValue(section, value.name) == nullptr) {
            SetSettingNumbers(section, value.name, value.numbers);
        }
    }
    if (FindRegValue(section, "FontName") == nullptr) {
        SetSettingText(section, "FontName", kPlatFallbackFace);
    }
}

// The first logical line must be REGEDIT4, so a blank line or a comment before it fails. The
// sections are cleared first, and on failure they hold the sections read so far. error may be
// null.
int ParseRegText(const std::string& text, std::vector<RegSection>* sections, std::string* error) {
    sections->clear();
    auto fail = [&](int line, const std::string& message) {
        if (error) {
            *error = "line " + std::to_string(line) + ": " + message;
        }
        return 0;
    };
    bool sawHeader = false;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        // Gather one logical line: a hex value whose line ends in '\' goes on
        // over the next line. The end of the text, a blank line and a section
        // line end it where it stands (the '\' and a ',' before it dropped).
        int firstLine = lineNo + 1;
        // A trailing '\r' is stripped, so CRLF and LF files read alike.
        auto nextLine = [&](size_t from, size_t* after) {
            size_t end = text.find('\n', from);
            std::string part = text.substr(from, end == std::string::npos ? end : end - from);
            *after = end == std::string::npos ? text.size() : end + 1;
            if (!part.empty() && part.back() == '\r') {
                part.pop_back();
            }
            return part;
        };
        std::string line = nextLine(pos, &pos);
        lineNo++;
        if (IsHexValueLine(line)) {
            // Only hex value lines are joined. A string value ending in a backslash stays one
            // line.
            while (!line.empty() && line.back() == '\\') {
                line.pop_back();
                size_t after = pos;
                std::string part = pos < text.size() ? nextLine(pos, &after) : std::string();
                // A blank or section line is not used up: pos is not moved, so that line is read
                // next on its own.
                if (TrimBlanks(part).empty() || IsSectionLine(part)) {
                    DropDanglingComma(&line);
                    break;
                }
                pos = after;
                lineNo++;
                // Each continuation is trimmed, so the two-space indent FormatValue writes
                // disappears: "e8,03," and "  10,27" join to "e8,03,10,27".
                line += TrimBlanks(part);
            }
        }
        line = TrimBlanks(line);
        if (!sawHeader) {
            if (line.rfind("\xEF\xBB\xBF", 0) == 0) {
                line.erase(0, 3); // a UTF-8 byte order mark
            }
            if (line != "REGEDIT4") {
                return fail(firstLine, "the file does not start with REGEDIT4");
            }
            sawHeader = true;
            continue;
        }
        if (line.empty() || line[0] == ';') {
            continue;
        }
        // The name between the brackets keeps its inner blanks: "[ A ]" gives " A ".
        if (line[0] == '[') {
            if (line.back() != ']') {
                return fail(firstLine, "section without ']'");
            }
            sections->push_back(RegSection{line.substr(1, line.size() - 2), {}});
            continue;
        }
        if (sections->empty()) {
            return fail(firstLine, "value outside a section");
        }
        RegValue value;
        size_t at = 0;
        // '@' names the section's default value, and its name is left empty.
        if (line[0] == '@') {
            at = 1;
        } else if (!ParseQuoted(line, at, &value.name)) {
            return fail(firstLine, "value name is not a quoted string");
        }
        // std::min keeps at inside the line when only blanks follow the name, so the next check
        // reports the missing '='.
        at = std::min(line.find_first_not_of(" \t", at), line.size());
        if (at >= line.size() || line[at] != '=') {
            return fail(firstLine, "'=' expected after the value name");
        }
        if (!ParseData(TrimBlanks(line.substr(at + 1)), &value)) {
            return fail(firstLine, "value data not understood");
        }
        // Repeated names are appended, not merged as SetRegValue does. FindRegValue then returns
        // the first of them.
        sections->back().values.push_back(value);
    }
    if (!sawHeader) {
        return fail(1, "empty file");
    }
    return 1;
}

// Returns the first section whose name matches ignoring ASCII case, or null.
const RegSection* FindRegSection(const std::vector<RegSection>& sections, const std::string& name) {
    for (const RegSection& section : sections) {
        if (EqualsIgnoringAsciiCase(section.name, name)) {
            return &section;
        }
    }
    return nullptr;
}

const RegValue* FindRegValue(const RegSection& section, const std::string& name) {
    for (const RegValue& value : section.values) {
        if (EqualsIgnoringAsciiCase(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

} // namespace kit
