// Keyword colours: words of the story text (names, terms) that are always
// shown in their own colour code.
//
// The list is txtcolor.def, read once at game set-up (a loose file in the
// current directory first, then the script archive's entry): pairs of a
// decimal colour code and a word, separated by whitespace. ColorizeMsgText
// fills the message's per-byte colour codes from it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t TXT_COLOR_ENTRY_COUNT = 256;
constexpr int32_t TXT_COLOR_WORD_SIZE = 52; // 51 bytes and a NUL
constexpr const char* TXT_COLOR_FILE = "txtcolor.def";

struct TxtColorEntry {
    int32_t colour; // its low byte is the colour code
    char word[TXT_COLOR_WORD_SIZE];
};

struct TxtColorTable {
    int32_t count;
    TxtColorEntry entries[TXT_COLOR_ENTRY_COUNT];
};
// Read-only view of gTxtColor (text/text_blocks.h); written only by text/.
namespace view {
extern const TxtColorTable& gTxtColor;
} // namespace view

// Reads txtcolor.def into gTxtColor: the loose file wins over the entry of
// archive (under InstallDir). 1 when a file was read (its pairs up to the
// first place where a number and a word cannot both be read), 0 when none
// could be opened or read; the table is empty then.
int LoadTxtColorDef(const char* archive);
// Parses size bytes of txtcolor.def text into gTxtColor (a NUL byte ends the
// text). Used by LoadTxtColorDef.
void ParseTxtColorDef(const char* data, size_t size);
// Colours text (at most size bytes, up to its NUL) into colours: the low byte
// of defaultColour everywhere, then every occurrence of each keyword in the
// table's order, later entries over earlier ones. Bytes of colours past the
// text keep what they held.
void ColorizeText(const char* text, size_t size, uint8_t* colours, int32_t defaultColour);
// ColorizeText of the message state's text into its colours.
void ColorizeMsgText(int32_t defaultColour);
