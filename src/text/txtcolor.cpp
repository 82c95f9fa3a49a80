#include "text/txtcolor.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/arc.h"
#include "text/msg.h"
#include "text/text_blocks.h"

TxtColorTable gTxtColor;
const TxtColorTable& view::gTxtColor = ::gTxtColor;

namespace {

// The whitespace of the file's format (as the C library's isspace in the C locale).
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads one pair at pos: optional whitespace, a decimal number with an
// optional sign, optional whitespace, a word of non-whitespace bytes. Returns
// the position after the word, or 0 (nothing consumed) when no pair is there.
// A number past the range of an i32 is held at its limit.
size_t ReadPair(const char* data, size_t end, size_t pos, int32_t* colour, const char** word,
                size_t* wordLen) {
    size_t p = pos;
    while (p < end && IsBlank(data[p])) {
        p++;
    }
    bool negative = false;
    if (p < end && (data[p] == '+' || data[p] == '-')) {
        negative = data[p] == '-';
        p++;
    }
    if (p >= end || !IsDigit(data[p])) {
        return 0;
    }
    int64_t value = 0;
    while (p < end && IsDigit(data[p])) {
        if (value <= INT32_MAX) {
            value = value * 10 + (data[p] - '0');
        }
        p++;
    }
    if (negative) {
        value = -value;
    }
    value = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value;
    while (p < end && IsBlank(data[p])) {
        p++;
    }
    size_t start = p;
    while (p < end && !IsBlank(data[p])) {
        p++;
    }
    if (p == start) {
        return 0;
    }
    *colour = static_cast<int32_t>(value);
    *word = data + start;
    *wordLen = p - start;
    return p;
}

} // namespace

void ParseTxtColorDef(const char* data, size_t size) {
    gTxtColor = {};
    if (data == nullptr || size == 0) {
        return;
    }
    // The text ends at its first NUL byte, as a C string would.
    const void* nul = memchr(data, 0, size);
    size_t end = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size;
    size_t pos = 0;
    while (gTxtColor.count < TXT_COLOR_ENTRY_COUNT) {
        int32_t colour = 0;
        const char* word = nullptr;
        size_t wordLen = 0;
        size_t next = ReadPair(data, end, pos, &colour, &word, &wordLen);
        if (next == 0) {
            break;
        }
        TxtColorEntry& e = gTxtColor.entries[gTxtColor.count];
        e.colour = colour;
        size_t kept = wordLen < TXT_COLOR_WORD_SIZE - 1 ? wordLen : TXT_COLOR_WORD_SIZE - 1;
        memcpy(e.word, word, kept);
        e.word[kept] = '\0';
        gTxtColor.count++;
        // On after the bytes this pair took, so a word that also appears in
        // its own number ("12 12") cannot move the reading back.
        pos = next;
    }
}

int LoadTxtColorDef(const char* archive) {
    gTxtColor = {};
    // A short read is a damaged file: no keywords.
    uint32_t size = 0;
    uint8_t* buffer = ReadLooseOrArcFile(TXT_COLOR_FILE, archive, &size);
    if (buffer == nullptr) {
        return 0;
    }
    ParseTxtColorDef(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return 1;
}

void ColorizeText(const char* text, size_t size, uint8_t* colours, int32_t defaultColour) {
    size_t len = strnlen(text, size);
    memset(colours, static_cast<uint8_t>(defaultColour & 0xFF), len);
    for (int32_t i = 0; i < gTxtColor.count && i < TXT_COLOR_ENTRY_COUNT; i++) {
        const TxtColorEntry& e = gTxtColor.entries[i];
        size_t wordLen = strnlen(e.word, sizeof e.word);
        if (wordLen == 0) {
            continue;
        }
        uint8_t code = static_cast<uint8_t>(e.colour & 0xFF);
        size_t pos = 0;
        while (pos + wordLen <= len) {
            const void* hit = memmem(text + pos, len - pos, e.word, wordLen);
            if (hit == nullptr) {
                break;
            }
            size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text);
            memset(colours + at, code, wordLen);
            pos = at + wordLen;
        }
    }
}

void ColorizeMsgText(int32_t defaultColour) {
    // The text's last byte is kept for its NUL, so the colours never run past it.
    ColorizeText(gMsg.text, sizeof gMsg.text - 1, gMsg.colours, defaultColour);
}
