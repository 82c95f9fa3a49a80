// UTF-8 to CP932 through iconv. The kit is a tool of the tests and the demo build,
// not engine code, so it may use the C library's converter directly.
#include "kit/cp932.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace kit {

int ConvertUtf8ToCp932(const std::string& utf8, std::string* out, std::string* error) {
    out->clear();
    if (utf8.empty()) {
        return 1;
    }
    iconv_t conv = iconv_open("CP932", "UTF-8");
    if (conv == reinterpret_cast<iconv_t>(-1)) {
        if (error) {
            *error = "the CP932 converter is not available";
        }
        return 0;
    }
    std::vector<char> in(utf8.begin(), utf8.end());
    // CP932 never needs more bytes than UTF-8 for the same text.
    std::vector<char> buffer(utf8.size() + 16);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    size_t result = iconv(conv, &inPtr, &inLeft, &outPtr, &outLeft);
    int ok = result != static_cast<size_t>(-1) && inLeft == 0;
    if (ok) {
        // Flush any pending shift state (none for CP932, kept for correctness).
        ok = iconv(conv, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
    }
    if (!ok && error) {
        *error = "text cannot be stored in code page 932 (at byte " +
                 std::to_string(in.size() - inLeft) + ")";
    }
    iconv_close(conv);
    if (ok) {
        out->assign(buffer.data(), outPtr);
    }
    return ok ? 1 : 0;
}

std::string Cp932(const std::string& utf8) {
    std::string out;
    if (!ConvertUtf8ToCp932(utf8, &out, nullptr)) {
        out.clear();
    }
    return out;
}

} // namespace kit
