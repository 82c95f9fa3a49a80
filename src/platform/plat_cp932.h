// Code page 932 characters as the glyph lookup sees them: decoding one
// character from game text, and its Unicode code point.
//
// A character code is the byte itself for a one-byte character (0x00..0xFF)
// and (lead << 8) | trail for a two-byte one, so the two kinds never collide
// (every lead byte is 0x81 or more).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/plat_text.h"

// 1 when b can follow a lead byte in a two-byte character.
inline int PlatIsTrailByte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Bytes of the character at p, where left bytes remain: 2 for a lead byte
// followed by a trail byte, 1 for any other byte, 0 when left is 0 or less.
inline int32_t PlatCharBytes(const char* p, int32_t left) {
    if (left <= 0) {
        return 0;
    }
    return left >= 2 && PlatIsLeadByte(static_cast<unsigned char>(p[0])) &&
                   PlatIsTrailByte(static_cast<unsigned char>(p[1]))
               ? 2
               : 1;
}

// Reads the character at p, where left bytes remain. A lead byte followed by
// a trail byte is one two-byte character; anything else (a lead byte at the
// end or before a byte that cannot trail it) is a one-byte character. Puts
// the code in *code and returns the bytes used: 2, 1, or 0 when left is 0.
int PlatReadCp932Char(const unsigned char* p, size_t left, uint32_t* code);

// The Unicode code point of a character code, 0 when the code page has none
// for it (a lone lead byte, 0x80, 0xA0, 0xFD..0xFF, an unassigned pair, any
// code above 0xFFFF). Code 0 is U+0000. The table behind it is built once,
// on first use, with iconv's CP932 (the Microsoft variant: 0x815F is U+FF3C,
// 0x8160 U+FF5E, the NEC and IBM extensions included, user-defined rows
// 0xF040..0xF9FC in the private use area).
uint32_t PlatCp932ToUnicode(uint32_t code);
