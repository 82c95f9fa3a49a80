// REGEDIT4 settings file: writer, settings table and a small reader.
#include "kit/reg.h"

#include <cstdio>

namespace kit {

namespace {

constexpr size_t kWrapColumn = 76; // where wrapped hex lines break, as the registry editor does

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string QuoteRegString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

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

void SetNumbers(Bytes& bytes, const std::vector<int32_t>& values) {
    bytes.clear();
    for (int32_t v : values) {
        PutU32(bytes, static_cast<uint32_t>(v));
    }
}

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
    if (colon == std::string::npos || (kind != "hex" && kind.rfind("hex(", 0) != 0)) {
        return false;
    }
    value->type = RegType::Binary;
    std::string list;
    for (size_t i = colon + 1; i < data.size(); i++) {
        if (data[i] != ' ' && data[i] != '\t') {
            list += data[i];
        }
    }
    if (list.empty()) {
        return true;
    }
    size_t pos = 0;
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

} // namespace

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

const SettingInfo* FindSetting(const std::string& name) {
    for (const SettingInfo& info : ListSettings()) {
        if (EqualsNoCase(info.name, name)) {
            return &info;
        }
    }
    return nullptr;
}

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

void SetRegValue(RegSection& section, const RegValue& value) {
    for (RegValue& existing : section.values) {
        if (EqualsNoCase(existing.name, value.name)) {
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

int SetSettingText(RegSection& section, const std::string& name, const std::string& text) {
    const SettingInfo* info = FindSetting(name);
    if (info == nullptr || info->kind != SettingKind::Text) {
        return 0;
    }
    SetRegString(section, info->name, text);
    return 1;
}

void SetInstallValues(RegSection& section, int32_t installType, const std::string& installDir,
                      const std::string& installSrc) {
    SetSettingNumbers(section, "InstallType", {installType});
    SetSettingText(section, "InstallDir", installDir);
    SetSettingText(section, "InstallSrc", installSrc);
}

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
        // Gather one logical line: a line ending in '\' continues on the next.
        int firstLine = lineNo + 1;
        std::string line;
        while (true) {
            size_t end = text.find('\n', pos);
            std::string part = text.substr(pos, end == std::string::npos ? end : end - pos);
            pos = end == std::string::npos ? text.size() : end + 1;
            lineNo++;
            if (!part.empty() && part.back() == '\r') {
                part.pop_back();
            }
            if (!line.empty()) {
                size_t skip = part.find_first_not_of(" \t");
                part = skip == std::string::npos ? "" : part.substr(skip);
            }
            if (!part.empty() && part.back() == '\\' && pos < text.size()) {
                part.pop_back();
                line += part;
                continue;
            }
            line += part;
            break;
        }
        if (!sawHeader) {
            if (line != "REGEDIT4") {
                return fail(firstLine, "the file does not start with REGEDIT4");
            }
            sawHeader = true;
            continue;
        }
        if (line.empty() || line[0] == ';') {
            continue;
        }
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
        if (line[0] == '@') {
            at = 1;
        } else if (!ParseQuoted(line, at, &value.name)) {
            return fail(firstLine, "value name is not a quoted string");
        }
        if (at >= line.size() || line[at] != '=') {
            return fail(firstLine, "'=' expected after the value name");
        }
        if (!ParseData(line.substr(at + 1), &value)) {
            return fail(firstLine, "value data not understood");
        }
        sections->back().values.push_back(value);
    }
    if (!sawHeader) {
        return fail(1, "empty file");
    }
    return 1;
}

const RegSection* FindRegSection(const std::vector<RegSection>& sections, const std::string& name) {
    for (const RegSection& section : sections) {
        if (EqualsNoCase(section.name, name)) {
            return &section;
        }
    }
    return nullptr;
}

const RegValue* FindRegValue(const RegSection& section, const std::string& name) {
    for (const RegValue& value : section.values) {
        if (EqualsNoCase(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

} // namespace kit
