// The settings store: a REGEDIT4 file read into its logical lines; lines and
// values the program does not change are written back byte for byte.
#include "platform/plat_store.h"
#include "platform/plat_backend.h"
#include "platform/plat_file.h"
#include "platform/plat_cp932.h"
#include "platform/plat_text.h"
#include "platform/plat_stderr.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kMaxStoreBytes = 16u << 20;
// How long a change of the store waits for another program (tessivon-kit
// reg) to let go of the store's lock before it writes without it.
constexpr int kStoreLockWaitMs = 5000;

enum LineKind { LINE_OTHER, LINE_SECTION, LINE_VALUE };

struct StoreLine {
    std::string raw; // the bytes in the file, continuation lines and line ends included
    LineKind kind = LINE_OTHER;
    std::string name; // section name, or value name without quotes and escapes
    std::string data; // value bytes (a string value: its text and a NUL)
    // 1 when the line ends in a continuation sign that found no line to take
    // (the end of the file, a blank line or a section line came next): a line
    // placed right after it would be taken into it on the next read.
    int dangling = 0;
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) {
        ++b;
    }
    while (e > b && IsSpace(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}

int HexDigit(char c) {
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

// 1 when a lead byte at s[i] and the byte after it form one double-byte
// character (a quote or a line end is never its second byte).
bool IsDoubleByte(const std::string& s, size_t i) {
    return PlatIsLeadByte((unsigned char)s[i]) && i + 1 < s.size() &&
           PlatIsTrailByte((unsigned char)s[i + 1]);
}

// A quoted string starting at s[pos] == '"': \\ and \" are escapes, the second
// byte of a double-byte character is never one. Returns the index after the
// closing quote, or npos when the string does not end.
size_t ParseQuoted(const std::string& s, size_t pos, std::string* out) {
    out->clear();
    size_t i = pos + 1;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        if (c == '"') {
            return i + 1;
        }
        if (IsDoubleByte(s, i)) {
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

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = (unsigned char)text[i];
        if (IsDoubleByte(text, i)) {
            out.append(text, i, 2);
            ++i;
            continue;
        }
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(char(c));
    }
    out.push_back('"');
    return out;
}

// Comma-separated hex bytes (blanks allowed around them); false when damaged.
bool ParseHexList(const std::string& s, std::string* out) {
    out->clear();
    std::string t = Trim(s);
    if (t.empty()) {
        return true;
    }
    size_t i = 0;
    while (true) {
        size_t j = t.find(',', i);
        std::string item = Trim(t.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (item.empty() && j == std::string::npos && i > 0) {
            return true; // a trailing comma
        }
        if (item.empty() || item.size() > 2) {
            return false;
        }
        int v = 0;
        for (char c : item) {
            int d = HexDigit(c);
            if (d < 0) {
                return false;
            }
            v = v * 16 + d;
        }
        out->push_back(char(v));
        if (j == std::string::npos) {
            return true;
        }
        i = j + 1;
    }
}

// Fills the value fields of line from its text (continuations already joined);
// a line that is not a readable value stays LINE_OTHER and is kept as it is.
void ParseValue(const std::string& text, StoreLine* line) {
    std::string name;
    size_t p = ParseQuoted(text, 0, &name);
    if (p == std::string::npos) {
        return;
    }
    while (p < text.size() && IsSpace(text[p])) {
        ++p;
    }
    if (p >= text.size() || text[p] != '=') {
        return;
    }
    std::string rest = Trim(text.substr(p + 1));
    std::string data;
    if (!rest.empty() && rest[0] == '"') {
        size_t e = ParseQuoted(rest, 0, &data);
        if (e == std::string::npos || !Trim(rest.substr(e)).empty()) {
            return;
        }
        data.push_back('\0');
    } else if (rest.compare(0, 6, "dword:") == 0) {
        std::string digits = Trim(rest.substr(6));
        if (digits.empty() || digits.size() > 8) {
            return;
        }
        uint32_t v = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) {
                return;
            }
            v = v * 16 + uint32_t(d);
        }
        for (int i = 0; i < 4; ++i) {
            data.push_back(char((v >> (8 * i)) & 0xFF));
        }
    } else if (rest.compare(0, 3, "hex") == 0) {
        size_t colon = rest.find(':');
        if (colon == std::string::npos) {
            return;
        }
        std::string type = rest.substr(3, colon - 3); // "" or "(n)": the type is not kept
        if (!type.empty() && (type.size() < 3 || type.front() != '(' || type.back() != ')')) {
            return;
        }
        if (!ParseHexList(rest.substr(colon + 1), &data)) {
            return;
        }
    } else {
        return; // a deletion ("-") or a type this store does not read
    }
    line->kind = LINE_VALUE;
    line->name = name;
    line->data = data;
}

std::string LineEnd(const std::string& raw) {
    if (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\r\n") == 0) {
        return "\r\n";
    }
    if (!raw.empty() && raw.back() == '\n') {
        return "\n";
    }
    return "";
}

std::string StripLineEnd(const std::string& raw) {
    return raw.substr(0, raw.size() - LineEnd(raw).size());
}

bool IsSectionText(const std::string& text) {
    return text.size() >= 2 && text.front() == '[' && text.back() == ']';
}

// 1 when text (a trimmed first line) is a value whose data is hex: such a line
// goes on over the next line when it ends in a backslash.
bool IsHexValueText(const std::string& text) {
    size_t p;
    std::string name;
    if (!text.empty() && text[0] == '@') {
        p = 1;
    } else if (!text.empty() && text[0] == '"') {
        p = ParseQuoted(text, 0, &name);
    } else {
        return false;
    }
    while (p < text.size() && IsSpace(text[p])) {
        ++p;
    }
    if (p >= text.size() || text[p] != '=') {
        return false;
    }
    ++p;
    while (p < text.size() && IsSpace(text[p])) {
        ++p;
    }
    return text.compare(p, 3, "hex") == 0 && p + 3 < text.size() &&
           (text[p + 3] == ':' || text[p + 3] == '(');
}

// Takes the lines that a hex value goes on over into line; text holds the
// value's trimmed text so far. The end of the file, a blank line and a
// section line end the value where it stands (its sign is dropped): they
// stay lines of their own, and the line is marked as dangling.
void JoinContinuedLines(const std::vector<std::string>& phys, size_t* i, std::string* text,
                        StoreLine* line) {
    while (!text->empty() && text->back() == '\\') {
        text->pop_back();
        std::string next = *i + 1 < phys.size() ? Trim(StripLineEnd(phys[*i + 1])) : std::string();
        if (next.empty() || IsSectionText(next)) {
            line->dangling = 1;
            return;
        }
        ++*i;
        line->raw += phys[*i];
        *text += next;
    }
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
        if (IsSectionText(text)) {
            line.kind = LINE_SECTION;
            line.name = text.substr(1, text.size() - 2);
        } else {
            // A default value ("@") is not one the store reads, but its
            // continuation takes lines all the same.
            if (IsHexValueText(text)) {
                JoinContinuedLines(phys, &i, &text, &line);
            }
            if (!text.empty() && text[0] == '"') {
                ParseValue(text, &line);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool ReadWholeFile(const std::string& path, std::string* out) {
    // A named pipe or a device in the store's place is refused at once.
    FILE* f = PlatOpenRegularFile(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && out->size() <= kMaxStoreBytes) {
        out->append(buf, n);
    }
    bool ok = !ferror(f) && out->size() <= kMaxStoreBytes;
    fclose(f);
    return ok;
}

} // namespace

struct PlatStoreKey {
    std::string path;
    std::vector<StoreLine> lines;
    size_t section;  // index of the section line
    std::string eol; // line end used for new lines
    int dirty;
    int lock = -1;      // the store's folder lock, held from the read to the write
    std::string noLock; // why a change runs without that lock ("" when it has it)
};

namespace {

size_t SectionEnd(const PlatStoreKey* key) {
    size_t i = key->section + 1;
    while (i < key->lines.size() && key->lines[i].kind != LINE_SECTION) {
        ++i;
    }
    return i;
}

// The value of that name (the last one when a name repeats, as an import
// would leave it); npos when there is none.
size_t FindValue(const PlatStoreKey* key, const char* name) {
    size_t found = std::string::npos;
    size_t end = SectionEnd(key);
    for (size_t i = key->section + 1; i < end; ++i) {
        if (key->lines[i].kind == LINE_VALUE &&
            PlatEqualsIgnoringAsciiCase(key->lines[i].name, name)) {
            found = i;
        }
    }
    return found;
}

// prefix, then the bytes as two-digit hex numbers separated by commas.
std::string FormatHex(const char* prefix, const std::string& bytes) {
    std::string text = prefix;
    char hex[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", (unsigned char)bytes[i]);
        text += hex;
    }
    return text;
}

// Ends a last line of the file that has no line end, keeping its text: a line
// that ends in a lone CR gets CR LF, so that CR stays part of the text.
void CloseLastLine(StoreLine* line, const std::string& eol) {
    if (!LineEnd(line->raw).empty()) {
        return;
    }
    line->raw += !line->raw.empty() && line->raw.back() == '\r' ? "\r\n" : eol;
}

void SetValue(PlatStoreKey* key, const char* name, const std::string& dataText,
              const std::string& data) {
    if (!key || !name) {
        return;
    }
    // A name that would not read back as itself is not stored.
    std::string quoted = Quote(name);
    std::string back;
    if (strchr(name, '\n') || ParseQuoted(quoted, 0, &back) != quoted.size() || back != name) {
        return;
    }
    StoreLine line;
    line.kind = LINE_VALUE;
    line.name = name;
    line.data = data;
    std::string text = quoted + "=" + dataText;
    size_t at = FindValue(key, name);
    if (at != std::string::npos) {
        std::string end = LineEnd(key->lines[at].raw);
        line.raw = text + end;
        key->lines[at] = std::move(line);
    } else {
        // After the section's last line that is not blank, but never right
        // after a line whose continuation sign would take the new line into
        // it: that line is left as it is and stays the last.
        size_t end = SectionEnd(key);
        while (end > key->section + 1 && Trim(StripLineEnd(key->lines[end - 1].raw)).empty()) {
            --end;
        }
        while (end > key->section + 1 && key->lines[end - 1].dangling) {
            --end;
        }
        CloseLastLine(&key->lines[end - 1], key->eol);
        line.raw = text + key->eol;
        key->lines.insert(key->lines.begin() + long(end), std::move(line));
    }
    key->dirty = 1;
}

} // namespace

std::string PlatGetStorePath(const char* maker, const char* product) {
    const char* explicitPath = getenv("TESSIVON_REGISTRY");
    if (explicitPath && *explicitPath) {
        return explicitPath;
    }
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
    return PlatOpenStoreFile(PlatGetStorePath(maker, product).c_str(), maker, product);
}

PlatStoreKey* PlatOpenStoreKeyToChange(const char* maker, const char* product) {
    std::string path = PlatGetStorePath(maker, product);
    std::string why;
    int lock = PlatLockWriteFolder(path.c_str(), kStoreLockWaitMs, &why);
    PlatStoreKey* key = PlatOpenStoreFile(path.c_str(), maker, product);
    if (!key) {
        if (lock >= 0) {
            close(lock);
        }
        return nullptr;
    }
    key->lock = lock;
    key->noLock = lock < 0 ? why : std::string();
    return key;
}

PlatStoreKey* PlatOpenStoreFile(const char* path, const char* maker, const char* product) {
    if (!path) {
        return nullptr;
    }
    std::string file;
    if (!ReadWholeFile(path, &file)) {
        return nullptr;
    }
    std::vector<StoreLine> lines = SplitLines(file);
    // The first line names the format (a UTF-8 byte order mark is allowed).
    std::string head = lines.empty() ? std::string() : Trim(StripLineEnd(lines[0].raw));
    if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        head = head.substr(3);
    }
    if (head != "REGEDIT4") {
        PlatPrintErr("tessivon: %s is not a REGEDIT4 file\n", path);
        return nullptr;
    }
    std::string want = std::string("HKEY_CURRENT_USER\\software\\") + (maker ? maker : "") + "\\" +
                       (product ? product : "");
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LINE_SECTION &&
            PlatEqualsIgnoringAsciiCase(Trim(lines[i].name), want)) {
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
    if (!key || !name || !size) {
        return 0;
    }
    size_t at = FindValue(key, name);
    if (at == std::string::npos) {
        return 0;
    }
    const std::string& data = key->lines[at].data;
    uint32_t have = *size;
    *size = uint32_t(data.size());
    if (!buf) {
        return 1; // only the size was asked for
    }
    if (data.size() > have) {
        return -1;
    }
    memcpy(buf, data.data(), data.size());
    return 1;
}

void PlatSetStoreBinary(PlatStoreKey* key, const char* name, const void* data, uint32_t size) {
    if (!data && size) {
        return;
    }
    std::string bytes(static_cast<const char*>(data), size);
    SetValue(key, name, FormatHex("hex:", bytes), bytes);
}

void PlatSetStoreString(PlatStoreKey* key, const char* name, const char* text) {
    std::string s = text ? text : "";
    std::string quoted = Quote(s);
    std::string back;
    if (s.find('\n') == std::string::npos && ParseQuoted(quoted, 0, &back) == quoted.size() &&
        back == s) {
        SetValue(key, name, quoted, s + '\0');
        return;
    }
    // A quoted string cannot hold a line feed, nor a stray first byte of a
    // double-byte character before a quote or a backslash: such a text goes as
    // the bytes of a string value (its NUL included), which read back the same.
    std::string bytes = s + '\0';
    SetValue(key, name, FormatHex("hex(1):", bytes), bytes);
}

int PlatCloseStoreKey(PlatStoreKey* key) {
    if (!key) {
        return 1;
    }
    int ok = 1;
    if (key->dirty && PlatIsFileReadOnly(key->path.c_str())) {
        // The player keeps the store as it is; the session's settings go.
        PlatPrintErr("tessivon: the settings were not written: %s is read-only\n",
                     key->path.c_str());
        ok = 0;
    } else if (key->dirty) {
        std::string out;
        for (const StoreLine& line : key->lines) {
            out += line.raw;
        }
        std::string why;
        ok = PlatWriteFileAtomic(key->path.c_str(), out.data(), out.size(), &why);
        if (ok && !key->noLock.empty()) {
            // Another program may have written the store meanwhile: the
            // player learns why its change or this one could be lost.
            PlatPrintErr("tessivon: the settings store's folder %s; the settings were written "
                         "without the lock\n",
                         key->noLock.c_str());
        }
        if (!ok) {
            // A full disk, a file-size limit, a folder in the way: the old
            // store stays whole, and the player learns that the session's
            // settings are gone.
            PlatPrintErr("tessivon: the settings were not written: %s\n", why.c_str());
        }
    }
    // The lock goes once the new store has its name.
    if (key->lock >= 0) {
        close(key->lock);
    }
    delete key;
    return ok;
}

void PlatRemoveStoreLeftovers(const char* maker, const char* product) {
    // A store that is a link is written beside the file it names.
    PlatRemoveStaleTempFilesFor(PlatGetStorePath(maker, product).c_str());
}
