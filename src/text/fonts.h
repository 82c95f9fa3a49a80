// The font list: the faces the settings screen cycles through, in the order
// the platform lists them, with the one named by the FontName setting
// selected (else the first).
#pragma once

#include <cstdint>

constexpr int32_t FONT_NODE_NAME_SIZE = 1024;

struct FontNode {
    FontNode* prev;
    FontNode* next;
    char name[FONT_NODE_NAME_SIZE];
};

struct FontList {
    FontNode* head;
    FontNode* selected;
    FontNode* tail;
};
// Read-only view of gFontList (text/text_blocks.h); written only by text/.
namespace view {
extern const FontList& gFontList;
} // namespace view

// Rebuilds the list from the platform's faces for game text.
void EnumTextFonts();
// Appends a face; it becomes the selected one when it equals FontName
// (exactly). 1, or 0 when the node cannot be allocated.
int AddFontName(const char* name);
void FreeFontList();
// Moves the selection to the next (after the tail: the head) or previous
// (before the head: the tail) face and stores it in FontName. Nothing when
// the list is empty.
void SelectNextFont();
void SelectPrevFont();
