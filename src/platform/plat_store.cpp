// The settings store: a REGEDIT4 file read into its logical lines; lines and
// values the program does not change are written back byte for byte.
#include "platform/plat_store.h"
#include "platform/plat_backend.h"
#include "platform/plat_file.h"
#include "platform/plat_text.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kMaxStoreBytes = 16u << 20;

enum LineKind { LINE_OTHER, LINE_SECTION, LINE_VALUE };

struct StoreLine {
    std::string raw;  // the bytes in the file, continuation lines and line ends included
    LineKind kind = LINE_OTHER;
    std::string name;  // section name, or value name without quotes and escapes
    std::string data;  // value bytes (a string value: its text and a NUL)
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b]))
        ++b;
    while (e > b && IsSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A quoted string starting at s[pos] == '"': \\ and \" are escapes, the second
// byte of a double-byte character is never one. Returns the index after the
// closing quote, or npos when the string does not end.
size_t ParseQuoted(const std::string& s, size_t pos, std::string* out) {
    out->clear();
    size_t i = pos + 1;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        if (c == '"')
            return i + 1;
        if (PlatIsLeadByte(c) && i + 1 < s.size()) {
            out->append(s, i, 2);
            i += 2;
        } else if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out->push_back(s[i + 1]);
            i += 2;
        } else {
            out->push_back(char(c));
            ++i;
        }
    }
    return std::string::npos;
}

// The reader pairs a lead byte with whatever follows it, so a last byte that
// opens a double-byte character would take the closing quote: such an
// incomplete character is left out of the stored text.
std::string CutIncompleteCharacter(const std::string& text) {
    size_t i = 0;
    while (i < text.size())
        i += PlatIsLeadByte((unsigned char)text[i]) ? 2 : 1;
    return i > text.size() ? text.substr(0, text.size() - 1) : text;
}

std::string Quote(const std::string& raw) {
    std::string text = CutIncompleteCharacter(raw);
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = (unsigned char)text[i];
        if (PlatIsLeadByte(c) && i + 1 < text.size()) {
            out.append(text, i, 2);
            ++i;
            continue;
        }
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(char(c));
    }
    out.push_back('"');
    return out;
}

// Comma-separated hex bytes (blanks allowed around them); false when damaged.
bool ParseHexList(const std::string& s, std::string* out) {
    out->clear();
    std::string t = Trim(s);
    if (t.empty())
        return true;
    size_t i = 0;
    while (true) {
        size_t j = t.find(',', i);
        std::string item = Trim(t.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (item.empty() && j == std::string::npos && i > 0)
            return true;  // a trailing comma
        if (item.empty() || item.size() > 2)
            return false;
        int v = 0;
        for (char c : item) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            v = v * 16 + d;
        }
        out->push_back(char(v));
        if (j == std::string::npos)
            return true;
        i = j + 1;
    }
}

// Fills the value fields of line from its text (continuations already joined);
// a line that is not a readable value stays LINE_OTHER and is kept as it is.
void ParseValue(const std::string& text, StoreLine* line) {
    std::string name;
    size_t p = ParseQuoted(text, 0, &name);
    if (p == std::string::npos)
        return;
    while (p < text.size() && IsSpace(text[p]))
        ++p;
    if (p >= text.size() || text[p] != '=')
        return;
    std::string rest = Trim(text.substr(p + 1));
    std::string data;
    if (!rest.empty() && rest[0] == '"') {
        size_t e = ParseQuoted(rest, 0, &data);
        if (e == std::string::npos || !Trim(rest.substr(e)).empty())
            return;
        data.push_back('\0');
    } else if (rest.compare(0, 6, "dword:") == 0) {
        std::string digits = Trim(rest.substr(6));
        if (digits.empty() || digits.size() > 8)
            return;
        uint32_t v = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0)
                return;
            v = v * 16 + uint32_t(d);
        }
        for (int i = 0; i < 4; ++i)
            data.push_back(char((v >> (8 * i)) & 0xFF));
    } else if (rest.compare(0, 3, "hex") == 0) {
        size_t colon = rest.find(':');
        if (colon == std::string::npos)
            return;
        std::string type = rest.substr(3, colon - 3);  // "" or "(n)": the type is not kept
        if (!type.empty() && (type.size() < 3 || type.front() != '(' || type.back() != ')'))
            return;
        if (!ParseHexList(rest.substr(colon + 1), &data))
            return;
    } else {
        return;  // a deletion ("-") or a type this store does not read
    }
    line->kind = LINE_VALUE;
    line->name = name;
    line->data = data;
}

std::string LineEnd(const std::string& raw) {
    if (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\r\n") == 0)
        return "\r\n";
    if (!raw.empty() && raw.back() == '\n')
        return "\n";
    return "";
}

std::string StripLineEnd(const std::string& raw) {
    return raw.substr(0, raw.size() - LineEnd(raw).size());
}

// Splits the file into logical lines.
std::vector<StoreLine> SplitLines(const std::string& file) {
    std::vector<std::string> phys;
    for (size_t pos = 0; pos < file.size();) {
        size_t eol = file.find('\n', pos);
        size_t end = eol == std::string::npos ? file.size() : eol + 1;
        phys.push_back(file.substr(pos, end - pos));
        pos = end;
    }
    std::vector<StoreLine> lines;
    for (size_t i = 0; i < phys.size(); ++i) {
        StoreLine line;
        line.raw = phys[i];
        std::string text = Trim(StripLineEnd(phys[i]));
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            line.kind = LINE_SECTION;
            line.name = text.substr(1, text.size() - 2);
        } else if (!text.empty() && text[0] == '"') {
            // hex values go on over lines that end in a backslash
            size_t eq = text.find("=hex");
            while (eq != std::string::npos && !text.empty() && text.back() == '\\' &&
                   i + 1 < phys.size()) {
                text.pop_back();
                ++i;
                line.raw += phys[i];
                text += Trim(StripLineEnd(phys[i]));
            }
            ParseValue(text, &line);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool ReadWholeFile(const std::string& path, std::string* out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && out->size() <= kMaxStoreBytes)
        out->append(buf, n);
    bool ok = !ferror(f) && out->size() <= kMaxStoreBytes;
    fclose(f);
    return ok;
}

} // namespace

struct PlatStoreKey {
    std::string path;
    std::vector<StoreLine> lines;
    size_t section;    // index of the section line
    std::string eol;   // line end used for new lines
    int dirty;
};

namespace {

size_t SectionEnd(const PlatStoreKey* key) {
    size_t i = key->section + 1;
    while (i < key->lines.size() && key->lines[i].kind != LINE_SECTION)
        ++i;
    return i;
}

// The value of that name (the last one when a name repeats, as an import
// would leave it); npos when there is none.
size_t FindValue(const PlatStoreKey* key, const char* name) {
    size_t found = std::string::npos;
    size_t end = SectionEnd(key);
    for (size_t i = key->section + 1; i < end; ++i)
        if (key->lines[i].kind == LINE_VALUE && PlatEqualsIgnoringAsciiCase(key->lines[i].name, name))
            found = i;
    return found;
}

void SetValue(PlatStoreKey* key, const char* name, const std::string& dataText,
              const std::string& data) {
    if (!key || !name)
        return;
    StoreLine line;
    line.kind = LINE_VALUE;
    line.name = name;
    line.data = data;
    std::string text = Quote(name) + "=" + dataText;
    size_t at = FindValue(key, name);
    if (at != std::string::npos) {
        std::string end = LineEnd(key->lines[at].raw);
        line.raw = text + end;
        key->lines[at] = std::move(line);
    } else {
        // After the section's last line that is not blank.
        size_t end = SectionEnd(key);
        while (end > key->section + 1 && Trim(StripLineEnd(key->lines[end - 1].raw)).empty())
            --end;
        StoreLine& before = key->lines[end - 1];
        // A last line without its line end gets one; after a carriage return
        // that is a byte of the line, a whole CR LF, so that the line reads
        // as it did.
        if (LineEnd(before.raw).empty())
            before.raw += !before.raw.empty() && before.raw.back() == '\r' ? "\r\n" : key->eol;
        line.raw = text + key->eol;
        key->lines.insert(key->lines.begin() + long(end), std::move(line));
    }
    key->dirty = 1;
}

} // namespace

std::string PlatGetStorePath(const char* maker, const char* product) {
    const char* explicitPath = getenv("TESSIVON_REGISTRY");
    if (explicitPath && *explicitPath)
        return explicitPath;
    std::string base;
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = getenv("HOME");
        if (!home || !*home) {
            struct passwd* pw = getpwuid(getuid());
            home = pw && pw->pw_dir ? pw->pw_dir : "";
        }
        base = std::string(home) + "/.config";
    }
    return base + "/" + (maker ? maker : "") + "/" + (product ? product : "") + ".reg";
}

PlatStoreKey* PlatOpenStoreKey(const char* maker, const char* product) {
    std::string path = PlatGetStorePath(maker, product);
    std::string file;
    if (!ReadWholeFile(path, &file))
        return nullptr;
    std::vector<StoreLine> lines = SplitLines(file);
    // The first line names the format (a UTF-8 byte order mark is allowed).
    std::string head = lines.empty() ? std::string() : Trim(StripLineEnd(lines[0].raw));
    if (head.compare(0, 3, "\xEF\xBB\xBF") == 0)
        head = head.substr(3);
    if (head != "REGEDIT4") {
        fprintf(stderr, "tessivon: %s is not a REGEDIT4 file\n", path.c_str());
        return nullptr;
    }
    std::string want = std::string("HKEY_CURRENT_USER\\software\\") + (maker ? maker : "") + "\\" +
                       (product ? product : "");
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LINE_SECTION && PlatEqualsIgnoringAsciiCase(Trim(lines[i].name), want)) {
            PlatStoreKey* key = new PlatStoreKey;
            key->path = path;
            key->eol = LineEnd(lines[0].raw).empty() ? "\r\n" : LineEnd(lines[0].raw);
            key->lines = std::move(lines);
            key->section = i;
            key->dirty = 0;
            return key;
        }
    }
    return nullptr;
}

int PlatQueryStoreValue(PlatStoreKey* key, const char* name, void* buf, uint32_t* size) {
    if (!key || !name || !size)
        return 0;
    size_t at = FindValue(key, name);
    if (at == std::string::npos)
        return 0;
    const std::string& data = key->lines[at].data;
    uint32_t have = *size;
    *size = uint32_t(data.size());
    if (!buf)
        return 1;  // only the size was asked for
    if (data.size() > have)
        return -1;
    memcpy(buf, data.data(), data.size());
    return 1;
}

void PlatSetStoreBinary(PlatStoreKey* key, const char* name, const void* data, uint32_t size) {
    if (!data && size)
        return;
    std::string bytes(static_cast<const char*>(data), size);
    std::string text = "hex:";
    char hex[4];
    for (uint32_t i = 0; i < size; ++i) {
        snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", (unsigned char)bytes[i]);
        text += hex;
    }
    SetValue(key, name, text, bytes);
}

void PlatSetStoreString(PlatStoreKey* key, const char* name, const char* text) {
    std::string s = CutIncompleteCharacter(text ? text : "");
    SetValue(key, name, Quote(s), s + '\0');
}

int PlatCloseStoreKey(PlatStoreKey* key) {
    if (!key)
        return 1;
    int ok = 1;
    if (key->dirty) {
        std::string out;
        for (const StoreLine& line : key->lines)
            out += line.raw;
        ok = PlatWriteFileAtomic(key->path.c_str(), out.data(), out.size());
    }
    delete key;
    return ok;
}
