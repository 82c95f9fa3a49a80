// Random settings stores with what a reader must find in them.
#include "kit/reg_random.h"

#include <algorithm>
#include <cstdio>

namespace kit {

namespace {

using Rng = std::mt19937;

int Pick(Rng& rng, int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(rng);
}

bool Chance(Rng& rng, int percent) {
    return Pick(rng, 100) < percent;
}

template <typename T> const T& PickOf(Rng& rng, const std::vector<T>& items) {
    return items[static_cast<size_t>(Pick(rng, static_cast<int>(items.size())))];
}

std::string HexByte(Rng& rng, uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, Chance(rng, 20) ? "%02X" : "%02x", byte);
    return text;
}

// The name spelt with its ASCII letters in any case.
std::string RandomCase(Rng& rng, const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && Chance(rng, 25)) {
            c = static_cast<char>(c ^ 0x20);
        }
    }
    return out;
}

// Text a quoted string holds: printable ASCII with quotes and backslashes,
// tabs, single-byte katakana and double-byte characters (some with 0x5C as
// their second byte).
std::string RandomText(Rng& rng) {
    std::string text;
    int length = Pick(rng, 12);
    for (int i = 0; i < length; i++) {
        switch (Pick(rng, 6)) {
        case 0:
            text += Chance(rng, 50) ? '"' : '\\';
            break;
        case 1:
            text += Chance(rng, 50) ? "\x83\x5c" : "\x95\x5c"; // two characters ending in 0x5C
            break;
        case 2: {
            int lead = Pick(rng, 2) ? 0x81 + Pick(rng, 0x1F) : 0xE0 + Pick(rng, 0x1D);
            int trail = Pick(rng, 2) ? 0x40 + Pick(rng, 0x3F) : 0x80 + Pick(rng, 0x7D);
            text += static_cast<char>(lead);
            text += static_cast<char>(trail);
            break;
        }
        case 3:
            text += static_cast<char>(0xA1 + Pick(rng, 0x3F));
            break;
        case 4:
            text += Chance(rng, 20) ? '\t' : ' ';
            break;
        default:
            text += static_cast<char>(0x21 + Pick(rng, 0x5E));
            break;
        }
    }
    return text;
}

struct SampleWriter {
    Rng& rng;
    RegSample* sample;
    int eolMode = 0; // 0 LF, 1 CR LF, 2 either, line by line
    std::string section;

    std::string Eol() {
        if (eolMode == 2) {
            return Chance(rng, 50) ? "\r\n" : "\n";
        }
        return eolMode == 1 ? "\r\n" : "\n";
    }
    void Add(RegSampleLine line) {
        line.section = section;
        sample->lines.push_back(std::move(line));
    }
    void AddOther(const std::string& text) {
        RegSampleLine line;
        line.raw = text + Eol();
        Add(std::move(line));
    }
    void AddValue(const std::string& name, const std::string& raw, const Bytes& bytes) {
        RegSampleLine line;
        line.raw = raw;
        line.isValue = true;
        line.name = name;
        line.bytes = bytes;
        Add(std::move(line));
    }

    std::string NameText(const std::string& name) {
        std::string text = QuoteRegString(name);
        return text + (Chance(rng, 10) ? " = " : "=");
    }
    std::string Indent() {
        static const std::vector<std::string> indents = {"  ", "\t", "", "    "};
        return PickOf(rng, indents);
    }

    // A hex list: "hex:" or "hex(n):", the bytes with ',' or ", " between
    // them, going on over further lines after some commas. With dangling,
    // the list ends in a continuation sign (after a ',' or not) that finds
    // no line to take. The text ends without a line end.
    std::string HexList(const Bytes& bytes, bool dangling) {
        static const std::vector<std::string> types = {
            "hex:", "hex:", "hex:", "hex(0):", "hex(2):", "hex(b):"};
        std::string text = PickOf(rng, types);
        for (size_t i = 0; i < bytes.size(); i++) {
            text += HexByte(rng, bytes[i]);
            if (i + 1 < bytes.size()) {
                text += Chance(rng, 15) ? ", " : ",";
                if (Chance(rng, 15)) {
                    text += "\\" + Eol() + Indent();
                }
            }
        }
        if (dangling) {
            text += !bytes.empty() && Chance(rng, 70) ? ",\\" : "\\";
        }
        return text;
    }

    Bytes RandomBytes(int most) {
        Bytes bytes(static_cast<size_t>(Pick(rng, most + 1)));
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(Pick(rng, 256));
        }
        return bytes;
    }

    void AddHexValue(const std::string& name, bool dangling) {
        Bytes bytes = RandomBytes(20);
        std::string lead = Chance(rng, 5) ? Indent() : "";
        AddValue(name, lead + NameText(name) + HexList(bytes, dangling) + Eol(), bytes);
    }

    void AddDwordValue(const std::string& name) {
        uint32_t value = static_cast<uint32_t>(rng());
        int digits = Chance(rng, 80) ? 8 : 1 + Pick(rng, 8);
        if (digits < 8) {
            value &= (1u << (4 * digits)) - 1;
        }
        std::string hex;
        for (int i = digits - 1; i >= 0; i--) {
            hex += "0123456789abcdef"[(value >> (4 * i)) & 15];
        }
        if (Chance(rng, 20)) {
            std::transform(hex.begin(), hex.end(), hex.begin(), ::toupper);
        }
        Bytes bytes;
        PutU32(bytes, value);
        AddValue(name, NameText(name) + "dword:" + hex + Eol(), bytes);
    }

    void AddStringValue(const std::string& name) {
        std::string text = RandomText(rng);
        Bytes bytes = ToBytes(text);
        bytes.push_back(0);
        AddValue(name, NameText(name) + QuoteRegString(text) + Eol(), bytes);
    }

    // Values of types the store does not read, and default values.
    void AddUnknownValue(const std::string& name) {
        std::string quoted = QuoteRegString(name) + "=";
        switch (Pick(rng, 6)) {
        case 0:
            AddOther(quoted + "qword:0000000000000001");
            break;
        case 1:
            AddOther(quoted + "-");
            break;
        case 2:
            AddOther(quoted + "str(2):\"x\"");
            break;
        case 3:
            AddOther("@=" + QuoteRegString(RandomText(rng)));
            break;
        case 4:
            AddOther("@=dword:00000001");
            break;
        default: {
            // A default hex value going on over lines: they are one line.
            RegSampleLine line;
            line.raw = "@=hex:01,\\" + Eol() + Indent() + "02,03" + Eol();
            Add(std::move(line));
            break;
        }
        }
    }

    void AddComment() {
        std::string text = "; " + RandomText(rng);
        if (Chance(rng, 30)) {
            text += "\\"; // a comment never goes on over the next line
        }
        AddOther(text);
    }

    void AddBlank() {
        static const std::vector<std::string> blanks = {"", "", " ", "\t", "  \t"};
        AddOther(PickOf(rng, blanks));
    }

    // Lines a reader cannot take as values; the names are real ones, so a
    // value set later may have the name of a damaged line.
    void AddDamaged(const std::string& name) {
        std::string quoted = QuoteRegString(name);
        switch (Pick(rng, 12)) {
        case 0:
            AddOther(quoted + "=hex:zz,01");
            break;
        case 1:
            AddOther(quoted + "=hex:123");
            break;
        case 2:
            AddOther(quoted + "=hex:01,,02");
            break;
        case 3:
            AddOther(quoted + "=\"no end");
            break;
        case 4:
            AddOther(quoted + "=dword:xyz");
            break;
        case 5:
            AddOther(quoted + "=dword:123456789");
            break;
        case 6:
            AddOther(quoted + "=\"a\" b");
            break;
        case 7:
            AddOther(quoted + " hex:01");
            break;
        case 8:
            AddOther("\"Unterminated=hex:01");
            break;
        case 9:
            AddOther(quoted + "=\"ends in a backslash\\"); // not hex: no continuation
            break;
        case 10:
            AddOther(quoted + "=hex(:01");
            break;
        default: {
            std::string junk = "~";
            int length = Pick(rng, 20);
            for (int i = 0; i < length; i++) {
                char c = static_cast<char>(Pick(rng, 256));
                junk += c == '\n' ? ' ' : c;
            }
            AddOther(junk);
            break;
        }
        }
    }

    // A hex value whose continuation takes the next line, which makes both
    // one damaged line.
    void AddSwallowing(const std::string& name) {
        static const std::vector<std::string> taken = {
            "; a comment", "\"MsgSpeed\"=hex:03,00,00,00", "\"AutoSkip\"=dword:00000001",
            "\"FontName\"=\"IPAGothic\"", "[not a section"};
        RegSampleLine line;
        line.raw = QuoteRegString(name) + "=hex:01,\\" + Eol() + PickOf(rng, taken) + Eol();
        Add(std::move(line));
    }
};

} // namespace

const std::vector<RegSampleKey>& ListSampleKeys() {
    static const std::vector<RegSampleKey> keys = {
        {"Vorn", "tessivon"}, {"Vorn", "other"}, {"Other", "thing"}};
    return keys;
}

std::string SampleSectionName(const RegSampleKey& key) {
    return std::string("HKEY_CURRENT_USER\\software\\") + key.maker + "\\" + key.product;
}

const std::vector<std::string>& ListSampleValueNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const SettingInfo& info : ListSettings()) {
            list.push_back(info.name);
        }
        for (const char* other : {"Future", "Fu\"ture", "back\\slash", "[Bracket]", "eq=hex:01",
                                  "\x83\x5c\x95\x5c", "\x82\xa0", ""}) {
            list.push_back(other);
        }
        return list;
    }();
    return names;
}

RegSample MakeRandomRegSample(std::mt19937& rng) {
    RegSample sample;
    SampleWriter w{rng, &sample, 0, ""};
    w.eolMode = Pick(rng, 3);
    w.AddOther(Chance(rng, 10) ? "\xEF\xBB\xBFREGEDIT4" : "REGEDIT4");
    std::vector<RegSampleKey> keys = {ListSampleKeys()[0]};
    for (size_t i = 1; i < ListSampleKeys().size(); i++) {
        if (Chance(rng, 50)) {
            keys.push_back(ListSampleKeys()[i]);
        }
    }
    std::shuffle(keys.begin(), keys.end(), rng);
    for (int i = Pick(rng, 3); i > 0; i--) {
        Chance(rng, 50) ? w.AddBlank() : w.AddComment();
    }
    const std::vector<std::string>& names = ListSampleValueNames();
    for (const RegSampleKey& key : keys) {
        std::string name = SampleSectionName(key);
        w.section = name;
        sample.sections.push_back(name);
        RegSampleLine header;
        header.raw = (Chance(rng, 10) ? " [" : "[") + RandomCase(rng, name) + "]" + w.Eol();
        header.isSection = true;
        w.Add(std::move(header));
        int count = Pick(rng, 15);
        for (int i = 0; i < count; i++) {
            std::string value = RandomCase(rng, PickOf(rng, names));
            int kind = Pick(rng, 100);
            if (kind < 25) {
                w.AddHexValue(value, false);
            } else if (kind < 33) {
                w.AddDwordValue(value);
            } else if (kind < 45) {
                w.AddStringValue(value);
            } else if (kind < 53) {
                w.AddUnknownValue(value);
            } else if (kind < 61) {
                w.AddComment();
            } else if (kind < 71) {
                w.AddBlank();
            } else if (kind < 84) {
                w.AddDamaged(value);
            } else if (kind < 95) {
                // A continued line that finds no line to take: at the end of
                // the section (or the file), or before a blank line.
                w.AddHexValue(value, true);
                if (i + 1 < count) {
                    w.AddBlank();
                    i++;
                }
            } else {
                w.AddSwallowing(value);
            }
        }
    }
    // The last line may have no line end, and may then end in a lone CR,
    // which is part of its text (not after a blank line, which may end a
    // dangling line before it).
    if (Chance(rng, 30)) {
        RegSampleLine& last = sample.lines.back();
        std::string& raw = last.raw;
        raw.resize(raw.size() -
                   (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\r\n") == 0 ? 2 : 1));
        bool blank = raw.find_first_not_of(" \t") == std::string::npos;
        if (!last.isSection && !blank && Chance(rng, 30)) {
            raw += '\r';
            last.isValue = false; // a value's text ending in a CR is damaged
        }
        if (raw.empty()) {
            sample.lines.pop_back();
        }
    }
    for (const RegSampleLine& line : sample.lines) {
        sample.text += line.raw;
    }
    return sample;
}

const RegSampleLine* FindSampleValue(const RegSample& sample, const std::string& section,
                                     const std::string& name) {
    const RegSampleLine* found = nullptr;
    for (const RegSampleLine& line : sample.lines) {
        if (line.isValue && EqualsIgnoringAsciiCase(line.section, section) &&
            EqualsIgnoringAsciiCase(line.name, name)) {
            found = &line;
        }
    }
    return found;
}

} // namespace kit
