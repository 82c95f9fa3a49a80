/*
 * Keeps the font faces the platform offers for game text as a doubly linked list in gFontList.
 * EnumTextFonts frees the list and rebuilds it with AddFontName, which appends calloc'd nodes and
 * selects the one matching FontName, with the head as fallback. SelectNextFont and SelectPrevFont
 * wrap around the ends and write the choice back through SetFontName.
 */
#include "text/fonts.h"
#include "text/text_blocks.h"

#include <cstdlib>
#include <cstring>

#include "platform/plat_glyph.h"
#include "base/cfg.h"

FontList gFontList;
const FontList& view::gFontList = ::gFontList;

int AddFontName(const char* name) {
    auto* node = static_cast<FontNode*>(calloc(1, sizeof(FontNode)));
    if (!node) {
        return 0;
    }
    // At most 1023 bytes are copied; calloc zeroed the node, so the last byte stays NUL.
    strncpy(node->name, name, FONT_NODE_NAME_SIZE - 1);
    node->prev = gFontList.tail;
    if (gFontList.tail) {
        gFontList.tail->next = node;
    } else {
        gFontList.head = node;
    }
    gFontList.tail = node;
    // If the name appears twice, the later node takes the selection.
    if (strcmp(node->name, GetFontName()) == 0) {
        gFontList.selected = node;
    }
    return 1;
}

void FreeFontList() {
    FontNode* node = gFontList.head;
    while (node) {
        FontNode* next = node->next;
        free(node);
        node = next;
    }
    // Resets head, tail and selected to null after the nodes are freed.
    gFontList = {};
}

void EnumTextFonts() {
    FreeFontList();
    // The platform lists only outline faces for Japanese text of fixed or
    // dual width, none starting with '@'.
    for (const std::string& face : PlatListFontFaces()) {
        AddFontName(face.c_str());
    }
    // When no face matches FontName, the first is selected; an empty list leaves it null.
    if (!gFontList.selected) {
        gFontList.selected = gFontList.head;
    }
}

void SelectNextFont() {
    if (!gFontList.head || !gFontList.selected) {
        return;
    }
    gFontList.selected = gFontList.selected->next ? gFontList.selected->next : gFontList.head;
    SetFontName(gFontList.selected->name);
}

void SelectPrevFont() {
    if (!gFontList.head || !gFontList.selected) {
        return;
    }
    gFontList.selected = gFontList.selected->prev ? gFontList.selected->prev : gFontList.tail;
    SetFontName(gFontList.selected->name);
}
