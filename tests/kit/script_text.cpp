// The assembler's source language: one instruction per line, labels, comments,
// numbers, strings and a few directives for malformed scripts.
#include "kit/script_asm.h"

#include "kit/arc.h"
#include "kit/cp932.h"

#include <cctype>
#include <cstdio>

namespace kit {

namespace {

// The game's line break inside message text: the two characters backslash
// and n (a byte 0x0A would be drawn as a box).
constexpr char kLineBreak[] = "\\n";

// Bytes 0x80 and above never count here, whether char is signed or not, so CP932 and UTF-8
// multibyte text passes.
bool IsControlChar(char c) {
    return (c >= 0 && c < 0x20) || c == 0x7f;
}

// Why a control character cannot stand in a string, and what to write instead.
std::string DescribeControlChar(char c) {
    // Going through unsigned char makes both %02X fields exactly two hex digits; the escape text
    // (a tab gives \x09) is what the writer can type to keep the byte anyway.
    unsigned value = static_cast<unsigned char>(c);
    char escape[8];
    snprintf(escape, sizeof escape, "\\x%02X", value);
    if (c == '\t') {
        return std::string("a tab in a string is drawn as a box in the game: write spaces, or ") +
               escape + " for the byte itself";
    }
    char code[8];
    snprintf(code, sizeof code, "0x%02X", value);
    return std::string("control character ") + code +
           " in a string is drawn as a box in the game: write \\n for a line break, or " + escape +
           " for the byte itself";
}

// A cursor over one line: each Read moves pos past what it consumed, and on a false return problem
// holds the message. text is a reference, so the line must outlive the reader.
struct LineReader {
    const std::string& text;
    size_t pos = 0;
    std::string problem;

    void SkipSpace() {
        // A carriage return counts as space, so the CR of a CR LF line end is skipped.
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r')) {
            pos++;
        }
    }
    bool AtEnd() {
        SkipSpace();
        // A ';' starts a comment running to the end of the line, so it counts as the end. AtEnd
        // also moves pos past spaces as a side effect.
        return pos >= text.size() || text[pos] == ';';
    }
    static bool IsIdentStart(char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
    }
    static bool IsIdentChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    }

    std::string ReadIdent() {
        size_t start = pos;
        while (pos < text.size() && IsIdentChar(text[pos])) {
            pos++;
        }
        return text.substr(start, pos - start);
    }

    // Requires pos < text.size(), since the sign test reads text[pos] unchecked; ReadArg checks
    // this first. Example: "-0x1F" sets negative, switches to base 16 and skips the prefix, reads
    // 31, and gives -31.
    bool ReadNumber(int64_t* value) {
        bool negative = false;
        if (text[pos] == '-' || text[pos] == '+') {
            negative = text[pos] == '-';
            pos++;
        }
        int base = 10;
        if (pos + 1 < text.size() && text[pos] == '0' &&
            (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
            base = 16;
            pos += 2;
        }
        size_t start = pos;
        uint64_t number = 0;
        while (pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos]))) {
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos])));
            int digit = c <= '9' ? c - '0' : c - 'a' + 10;
            // isxdigit also accepts a-f in base 10; such a digit stops the loop here, and the test
            // below then refuses "12a" as malformed.
            if (digit >= base) {
                break;
            }
            number = number * base + digit;
            // Magnitudes above 2^40 are refused, so number * base + digit never overflows and the
            // casts to int64_t below are exact.
            if (number > (uint64_t{1} << 40)) {
                problem = "number too large";
                return false;
            }
            pos++;
        }
        // pos == start catches a lone sign or "0x" with no digits; an identifier character right
        // after the digits catches "12ab" or "0x1G".
        if (pos == start || (pos < text.size() && IsIdentChar(text[pos]))) {
            problem = "malformed number";
            return false;
        }
        *value = negative ? -static_cast<int64_t>(number) : static_cast<int64_t>(number);
        return true;
    }

    // A quoted string: UTF-8 parts are converted to CP932, \xHH escapes are kept as
    // raw bytes. Escapes: \\ \" \n (the game's line break: a backslash and n, as
    // \\n also writes) and \xHH. A tab or another control character, typed or as
    // \t, is refused: the game would draw it as a box.
    bool ReadString(std::string* bytes) {
        pos++; // opening quote
        // pending gathers text between escapes; flush converts it from UTF-8 to CP932 in one
        // piece, so \xHH bytes are added raw and never pass through the converter.
        std::string pending;
        bytes->clear();
        auto flush = [&]() {
            std::string converted, why;
            if (!ConvertUtf8ToCp932(pending, &converted, &why)) {
                problem = "string: " + why;
                return false;
            }
            *bytes += converted;
            pending.clear();
            return true;
        };
        while (pos < text.size()) {
            char c = text[pos++];
            if (c == '"') {
                return flush();
            }
            // Checked before the backslash test, so a typed tab or other control byte is refused
            // even inside what would be an escape.
            if (IsControlChar(c)) {
                // A carriage return ending the line is a CR LF line end of an
                // unclosed string.
                if (c == '\r' && pos == text.size()) {
                    break;
                }
                problem = DescribeControlChar(c);
                return false;
            }
            if (c != '\\') {
                pending += c;
                continue;
            }
            // A backslash as the line's last character ends the loop and is reported as a string
            // without closing quote.
            if (pos >= text.size()) {
                break;
            }
            char e = text[pos++];
            if (e == '\\' || e == '"') {
                pending += e;
            } else if (e == 'n') {
                // Appends the two characters backslash and n, so \n and \\n in the source produce
                // the same bytes.
                pending += kLineBreak;
            } else if (e == 't') {
                problem = DescribeControlChar('\t');
                return false;
            } else if (e == 'x' && pos + 1 < text.size() &&
                       std::isxdigit(static_cast<unsigned char>(text[pos])) &&
                       std::isxdigit(static_cast<unsigned char>(text[pos + 1]))) {
                // Pending text is converted before the raw byte is appended so the order holds:
                // "A\x82B" gives converted A, byte 0x82, then B at the closing flush.
                if (!flush()) {
                    return false;
                }
                *bytes += static_cast<char>(std::stoi(text.substr(pos, 2), nullptr, 16));
                pos += 2;
            } else {
                problem = std::string("unknown escape \\") + e;
                return false;
            }
        }
        problem = "string without closing quote";
        return false;
    }

    // The first character picks the kind: a quote for text, a digit or sign for a number, a letter
    // or underscore for a label reference. A label therefore cannot start with a digit.
    bool ReadArg(AsmArg* arg) {
        SkipSpace();
        if (pos >= text.size()) {
            problem = "operand expected";
            return false;
        }
        char c = text[pos];
        if (c == '"') {
            std::string bytes;
            if (!ReadString(&bytes)) {
                return false;
            }
            *arg = RawText(bytes);
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
            int64_t number;
            if (!ReadNumber(&number)) {
                return false;
            }
            *arg = AsmArg(number);
            return true;
        }
        if (IsIdentStart(c)) {
            *arg = LabelRef(ReadIdent());
            return true;
        }
        problem = std::string("unexpected character '") + c + "'";
        return false;
    }

    // Comma-separated operands up to the end of the line (or a comment).
    bool ReadArgs(std::vector<AsmArg>* args) {
        // An empty operand list is valid. A trailing comma fails in ReadArg, with "operand
        // expected" or, before a comment, an unexpected ';'.
        args->clear();
        if (AtEnd()) {
            return true;
        }
        while (true) {
            AsmArg arg;
            if (!ReadArg(&arg)) {
                return false;
            }
            args->push_back(arg);
            if (AtEnd()) {
                return true;
            }
            if (text[pos] != ',') {
                problem = "',' expected between operands";
                return false;
            }
            pos++;
        }
    }
};

bool ReadCount(const std::vector<AsmArg>& args, size_t* count) {
    // Accepts exactly one non-negative number; a label, a string or a negative value is refused.
    if (args.size() != 1 || args[0].kind != AsmArg::Kind::Number || args[0].number < 0) {
        return false;
    }
    *count = static_cast<size_t>(args[0].number);
    return true;
}

} // namespace

// Splits on '\n' and parses one line at a time. Because start may equal source.size(), a last line
// without a newline is read, and a source ending in '\n' ends with one empty line. The loop stops
// at the first error, whether set here or by the assembler's calls. SetLine gives the assembler
// the current line number and is reset to 0 afterwards. Returns 1 only when no error was set.
int ParseScriptText(const std::string& source, ScriptAsm& out) {
    size_t start = 0;
    int lineNo = 0;
    while (start <= source.size() && out.error.empty()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos) {
            end = source.size();
        }
        std::string line = source.substr(start, end - start);
        start = end + 1;
        lineNo++;
        out.SetLine(lineNo);
        LineReader reader{line, 0, {}};
        auto fail = [&](const std::string& message) {
            out.error = "line " + std::to_string(lineNo) + ": " + message;
        };
        // Labels at the start of the line.
        while (!reader.AtEnd() && LineReader::IsIdentStart(line[reader.pos])) {
            size_t save = reader.pos;
            std::string ident = reader.ReadIdent();
            if (reader.pos < line.size() && line[reader.pos] == ':') {
                reader.pos++;
                out.Label(ident);
                continue;
            }
            reader.pos = save;
            break;
        }
        // Blank, comment-only and label-only lines emit nothing.
        if (reader.AtEnd()) {
            continue;
        }
        // A leading '.' marks a directive; anything else is passed to out.Op by name, which judges
        // the name and operands.
        bool directive = line[reader.pos] == '.';
        if (directive) {
            reader.pos++;
        }
        if (!LineReader::IsIdentStart(line[reader.pos])) {
            fail("instruction name expected");
            break;
        }
        std::string name = reader.ReadIdent();
        std::vector<AsmArg> args;
        if (!reader.ReadArgs(&args)) {
            fail(reader.problem);
            break;
        }
        if (!directive) {
            out.Op(name, args);
            continue;
        }
        size_t count = 0;
        if (name == "byte" || name == "bytes") {
            Bytes raw;
            for (const AsmArg& arg : args) {
                // A byte may be written signed or unsigned: -1 and 255 both store 0xFF.
                if (arg.kind != AsmArg::Kind::Number || arg.number < -128 || arg.number > 255) {
                    fail(".byte takes numbers from -128 to 255");
                    break;
                }
                raw.push_back(static_cast<uint8_t>(arg.number));
            }
            out.Raw(raw);
        } else if (name == "item") {
            // .item passes its operands to out.Item as they are, with no check here.
            out.Item(args);
        } else if (name == "cut") {
            if (!ReadCount(args, &count)) {
                fail(".cut takes one byte count");
            } else {
                out.Cut(count);
            }
        } else if (name == "truncate") {
            if (!ReadCount(args, &count)) {
                fail(".truncate takes one byte count");
            } else {
                out.Truncate(count);
            }
        } else if (name == "trail") {
            // The trailing byte must be 0..255; ReadCount has already refused negatives.
            if (!ReadCount(args, &count) || count > 255) {
                fail(".trail takes one byte value");
            } else {
                out.SetTrailing(static_cast<uint8_t>(count));
            }
        } else {
            fail("unknown directive ." + name);
        }
    }
    out.SetLine(0);
    return out.error.empty() ? 1 : 0;
}

// Build runs only when parsing succeeded. On either failure the output is cleared and the
// assembler's message is copied out.
int AssembleScriptText(const std::string& source, Bytes* plain, std::string* error) {
    ScriptAsm assembler;
    if (!ParseScriptText(source, assembler) || !assembler.Build(plain)) {
        plain->clear();
        if (error) {
            *error = assembler.error;
        }
        return 0;
    }
    return 1;
}

// Each source is assembled, passed through RotateScript, and stored under the "qsc" type in the
// given order. The first failing source stops the build, and its name prefixes the message.
int BuildScriptArc(const std::vector<std::pair<std::string, std::string>>& sources, Bytes* arc,
                   std::string* error) {
    ArcTypeSource type{"qsc", {}};
    for (const auto& [name, source] : sources) {
        Bytes plain;
        std::string why;
        if (!AssembleScriptText(source, &plain, &why)) {
            arc->clear();
            if (error) {
                *error = name + ": " + why;
            }
            return 0;
        }
        type.entries.push_back({name, RotateScript(plain)});
    }
    if (!BuildArc({type}, ArcOptions{}, arc, error)) {
        arc->clear();
        return 0;
    }
    return 1;
}

int WriteScriptArc(const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& sources,
                   std::string* error) {
    Bytes arc;
    if (!BuildScriptArc(sources, &arc, error)) {
        return 0;
    }
    // Reached only after a successful build, so a failed write never leaves a partial archive from
    // this function.
    if (!WriteFileBytes(path, arc)) {
        if (error) {
            *error = "cannot write " + path;
        }
        return 0;
    }
    return 1;
}

} // namespace kit
