// Code page 932 to Unicode through one 65536-entry table, built once with
// iconv, so that a glyph lookup costs an array read instead of a conversion.
#include "platform/plat_cp932.h"

#include <iconv.h>

#include <array>
#include <cstring>

namespace {

constexpr size_t kTableSize = 0x10000;

using Cp932Table = std::array<uint16_t, kTableSize>;

// Converts the len bytes at in (one character) to a code point; 0 when iconv
// refuses them or gives anything but exactly one character of the BMP.
uint16_t ConvertOne(iconv_t cd, const unsigned char* bytes, size_t len) {
    char in[2];
    memcpy(in, bytes, len);
    char* inPtr = in;
    size_t inLeft = len;
    unsigned char out[8];
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (r == (size_t)-1 || inLeft != 0 || sizeof out - outLeft != 2) {
        return 0;
    }
    return static_cast<uint16_t>((out[0] << 8) | out[1]);
}

Cp932Table BuildTable() {
    Cp932Table table{};
    iconv_t cd = iconv_open("UTF-16BE", "CP932");
    if (cd == (iconv_t)-1) {
        // Without a converter only ASCII is known.
        for (uint32_t c = 0; c < 0x80; ++c) {
            table[c] = static_cast<uint16_t>(c);
        }
        return table;
    }
    for (uint32_t c = 0; c < 0x100; ++c) {
        if (PlatIsLeadByte(static_cast<unsigned char>(c))) {
            continue;
        }
        unsigned char b = static_cast<unsigned char>(c);
        // NUL is a character of its own; iconv would give it as U+0000 anyway.
        table[c] = c == 0 ? 0 : ConvertOne(cd, &b, 1);
    }
    for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
        if (!PlatIsLeadByte(static_cast<unsigned char>(lead))) {
            continue;
        }
        for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
            if (!PlatIsTrailByte(static_cast<unsigned char>(trail))) {
                continue;
            }
            unsigned char pair[2] = {static_cast<unsigned char>(lead),
                                     static_cast<unsigned char>(trail)};
            table[(lead << 8) | trail] = ConvertOne(cd, pair, 2);
        }
    }
    iconv_close(cd);
    return table;
}

const Cp932Table& GetTable() {
    static const Cp932Table table = BuildTable();
    return table;
}

} // namespace

int PlatReadCp932Char(const unsigned char* p, size_t left, uint32_t* code) {
    if (left == 0 || !p) {
        *code = 0;
        return 0;
    }
    if (left >= 2 && PlatIsLeadByte(p[0]) && PlatIsTrailByte(p[1])) {
        *code = (uint32_t(p[0]) << 8) | p[1];
        return 2;
    }
    *code = p[0];
    return 1;
}

uint32_t PlatCp932ToUnicode(uint32_t code) {
    if (code >= kTableSize) {
        return 0;
    }
    return GetTable()[code];
}
