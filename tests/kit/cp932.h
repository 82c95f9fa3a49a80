// UTF-8 to code page 932 conversion for the kit (game text is stored as CP932).
#pragma once
#include <string>

namespace kit {

// Converts UTF-8 text to CP932 bytes. Result 1 on success; 0 when the text is not
// valid UTF-8 or holds a character that CP932 cannot store (then *error says which
// byte offset failed and *out is unspecified).
int ConvertUtf8ToCp932(const std::string& utf8, std::string* out, std::string* error);

// Convenience for tests: the CP932 bytes, or an empty string on failure.
std::string Cp932(const std::string& utf8);

} // namespace kit
