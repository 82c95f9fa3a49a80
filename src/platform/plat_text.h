// Text conversion at the layer's edge: the engine keeps all game text in
// code page 932.
#pragma once

#include <string>

// Converts code page 932 bytes to UTF-8. Bytes that do not convert become
// U+FFFD; the result is always valid UTF-8.
std::string PlatCp932ToUtf8(const char* text);
// Converts UTF-8 to code page 932; characters without a mapping become '?'.
std::string PlatUtf8ToCp932(const char* text);
// 1 when b is the first byte of a two-byte code page 932 character.
inline int PlatIsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
