// Code page 932 <-> UTF-8 through iconv, never failing on bad bytes.
#include "platform/plat_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

// One conversion descriptor per direction and thread, opened on first use.
struct Converter {
    iconv_t cd = (iconv_t)-1;
    Converter(const char* to, const char* from) { cd = iconv_open(to, from); }
    ~Converter() {
        if (cd != (iconv_t)-1) {
            iconv_close(cd);
        }
    }
};

// Length of the UTF-8 sequence at p (1 for a byte that starts none).
size_t Utf8Length(const unsigned char* p, size_t left) {
    size_t n = p[0] < 0x80             ? 1
               : (p[0] & 0xE0) == 0xC0 ? 2
               : (p[0] & 0xF0) == 0xE0 ? 3
               : (p[0] & 0xF8) == 0xF0 ? 4
                                       : 1;
    if (n > left) {
        return 1;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 1;
        }
    }
    return n;
}

// Converts in with cd; at a byte sequence that does not convert, appends
// replacement and skips skip(in) bytes.
template <typename Skip>
std::string Convert(iconv_t cd, const char* text, const char* replacement, Skip skip) {
    std::string out;
    if (!text) {
        return out;
    }
    size_t inLeft = strlen(text);
    if (cd == (iconv_t)-1) {
        // No converter: keep ASCII, replace the rest.
        for (size_t i = 0; i < inLeft; ++i) {
            out += (unsigned char)text[i] < 0x80 ? std::string(1, text[i]) : replacement;
        }
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - buf));
        if (r != (size_t)-1 || errno == E2BIG) {
            continue;
        }
        // EILSEQ (a byte that does not convert) or EINVAL (cut off at the end).
        out += replacement;
        size_t n = skip(reinterpret_cast<const unsigned char*>(in), inLeft);
        in += n;
        inLeft -= n;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* o = buf;
    size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, size_t(o - buf));
    return out;
}

} // namespace

std::string PlatCp932ToUtf8(const char* text) {
    thread_local Converter conv("UTF-8", "CP932");
    // A lead byte with a bad trail byte: only the lead byte is replaced, the
    // trail byte is read again on its own.
    return Convert(conv.cd, text, "\xEF\xBF\xBD",
                   [](const unsigned char*, size_t) { return size_t(1); });
}

std::string PlatUtf8ToCp932(const char* text) {
    thread_local Converter conv("CP932", "UTF-8");
    return Convert(conv.cd, text, "?", Utf8Length);
}
