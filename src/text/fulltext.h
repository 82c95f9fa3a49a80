// Full-text mode: pages of story text over the whole dimmed screen.
//
// In this mode the message window gives way to a page of 17 rows over the
// 800 x 600 screen: the scene behind it is dimmed and successive messages are
// written one below the other, each with its name in brackets on a row of its
// own, until the script starts a new page; rows past the page's last are not
// drawn. The typewriter, its speeds, the line-break
// escape and the double-byte rules are the window's (text/msg.h); the text
// layer is SLOT_NVL_TEXT with its coverage in gFullTextAlpha, the composed
// page SLOT_NVL_PAGE. Main thread only.
#pragma once

#include <cstdint>

// Page geometry: a glyph cell of 13 x 26 per byte, 48 bytes a line, at most
// 3 lines a message, rows 0..16; row r lies at y = 36 + 30 r and byte column
// c at x = 36 + 13 c.
constexpr int32_t FULLTEXT_CELL_W = 13;
constexpr int32_t FULLTEXT_CELL_H = 26;
constexpr int32_t FULLTEXT_LINE_BYTES = 48;
constexpr int32_t FULLTEXT_MSG_LINES = 3;
constexpr int32_t FULLTEXT_ROWS = 17;
constexpr int32_t FULLTEXT_LEFT = 36;
constexpr int32_t FULLTEXT_TOP = 36;
constexpr int32_t FULLTEXT_ROW_PITCH = 30;
// The most rows a page counts: a message placed on the last row whose text
// runs its three lines and a break further. Messages past the page's end
// (nothing of them is drawn) leave the count there.
constexpr int32_t FULLTEXT_PAGE_LINES_MAX = FULLTEXT_ROWS + FULLTEXT_MSG_LINES + 1;
// The dimming of the scene behind the page: black over it at this alpha.
constexpr uint32_t FULLTEXT_DIM_ALPHA = 85;

// The mode's state. Written whole into game saves (field by field, in this
// order).
struct FullTextState {
    int32_t on;         // full-text mode on
    int32_t switchFade; // the pending window fade belongs to the mode being left
    int32_t pageLines;  // rows used on the page by completed messages and names
    int32_t pageMsgs;   // completed messages on the page
};
// Read-only view of gFullText (text/text_blocks.h); written only by text/.
namespace view {
extern const FullTextState& gFullText;

// Not saved: frames since the last typewriter step in this mode.
// Read-only view of gFullTextStepFrames (text/text_blocks.h); written only by text/.
extern const int32_t& gFullTextStepFrames;
// Not saved: the coverage of the text layer, 800 x 600 bytes, row-major
// (8-byte aligned; NULL until AllocFullTextAlpha).
// Read-only view of gFullTextAlpha (text/text_blocks.h); written only by text/.
extern uint8_t* const& gFullTextAlpha;
} // namespace view

// Game set-up and teardown: the page's alpha buffer. 1 or 0 (no memory).
int AllocFullTextAlpha();
void FreeFullTextAlpha();

// Once per frame in full-text mode (the frame update and the off-loop
// redraw): frames is the number of 15 ms periods the pass covers (0..8).
// While the message window fades, one step of the fade that belongs to it
// (the old window's when the mode was just switched, else the dimming);
// otherwise the typewriter goes on, the newly revealed text is written onto
// the page, and the page and the window's buttons go onto the frame image.
void DrawFullText(int32_t frames);
// Renders the page again into the text layer from the backlog: the page's
// completed messages (its pageMsgs newest message records), then what the
// current message has revealed. Nothing is blended and the page's counters
// and the layout cursor do not change; the caller asks for the re-blend.
void RedrawFullTextPage();
// One step of the dimming fade while the window fades (frames periods): black
// over the whole frame image at trunc(85 f), f = step / 10 fading in, 1 -
// step / 10 fading out; the fade ends past step 10. Always 1.
int32_t FadeFullTextBg(int32_t frames);

// The script switches full-text mode on (mode nonzero) or off: the page
// starts empty. With fade the message window fades out for the switch (the
// fade belongs to the mode being left) and is rebuilt; without it (a
// transition follows) nothing fades.
void SwitchFullText(int32_t mode, int32_t fade);
// Starts a new, empty full-text page; the window is rebuilt.
void ClearFullTextPage();
