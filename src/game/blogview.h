// The backlog screen: the recorded messages and choices as a scrollable list
// of 19 text rows over the dimmed game, with buttons to scroll by a page or a
// row and to close, and a voice icon beside every message with a voice;
// clicking a row of such a message plays its voice again. The game's timers
// are paused while it is open. Main thread only.
#pragma once

#include <cstdint>

#include "game/uisheet.h"
#include "gfx/qip.h"

constexpr int32_t BLOG_VIEW_ROWS = 19;
constexpr int32_t BLOG_LINE_TEXT_SIZE = 49; // 48 bytes and a NUL

// Hovered ids of the screen.
enum BlogViewItem : int32_t {
    BLOG_ITEM_NONE = 0,
    BLOG_ITEM_PAGE_UP = 1,
    BLOG_ITEM_LINE_UP = 2,
    BLOG_ITEM_LINE_DOWN = 3,
    BLOG_ITEM_PAGE_DOWN = 4,
    BLOG_ITEM_CLOSE = 5,
    BLOG_ITEM_FIRST_LINE = 6, // + k: text row k of the view
};

// One text row's blend from the text layer onto the screen (anti-aliased text).
struct BlogRowBlend {
    int32_t active;
    int32_t srcX, srcY;
    int32_t dstX, dstY;
    int32_t width, height;
};

struct BlogView {
    int32_t hover;                // a BlogViewItem, 0 none
    int32_t lineCount;            // lines of the flattened backlog
    int32_t topLine;              // the line shown in row 0
    QipEntry parts[UI_SHEET_MAX]; // the entries of "blog.qip"'s images
    uint8_t* hit;                 // "blogip.msk" image 1: the hovered id per screen pixel
    uint8_t* alpha;               // the text layer's alpha, 608 x 508
    uint8_t* iconMask;            // "vicon.msk" image 1, at the icon sheet's size
    int32_t iconW, iconH;
    int32_t* lineRecords; // per line: the ring index of its record, or -1
    int32_t* lineColours; // per line: colour code 0 or 10
    char (*lineTexts)[BLOG_LINE_TEXT_SIZE];
    BlogRowBlend blend[BLOG_VIEW_ROWS];
};
// Read-only view of gBlogView (game/game_blocks.h); written only by game/.
namespace view {
extern const BlogView& gBlogView;
} // namespace view

// Opens the screen (hover reset) when the backlog holds a record and the
// screen is not open.
void TryOpenBlog();
// Opens the screen over the paused game: loads its sheet, masks and icons,
// builds the lines and shows the end of the backlog, fading in over 250 ms.
// 1, or 0 when a picture, mask or buffer is missing: nothing stays loaded,
// the screen stays closed and the timers run again.
int32_t OpenBlog(int32_t resetHover);
// Closes the screen: frees it, resumes the timers 150 ms later and fades back
// to the game over 150 ms.
void CloseBlog();
// Frees the screen's slots and every buffer of the view.
void FreeBlogView();
// Builds the flattened lines of the backlog, oldest record first. 1, or 0
// when the arrays cannot be allocated.
int32_t BuildBlogLines();
// The n-th display line (from 0) of text, at most 48 bytes, into out (49
// bytes): the same split as CountBlogLines. Empty past the last line.
void GetBlogTextLine(const char* text, int32_t n, char* out);
// Draws the screen into the back scene surface (with gScreens.fullRedraw the
// text rows are rendered again, and the request is cleared).
void DrawBlog();
// After the display's surfaces were re-created and reloaded: an open screen
// composes its reloaded sheet over the game screen again and is redrawn whole
// in the next frame.
void RestoreBlogView();
// The hit mask's id at the screen point, 0 outside it.
int32_t HitTestBlog(int32_t x, int32_t y);
// The view can move up (top line not 0) / down (lines below the last row).
int32_t CanBlogPageUp();
int32_t CanBlogPageDown();
// The hovered id acts: buttons 1..4 scroll, 5 closes, a text row replays its
// record's voice when the mute settings let it.
void ClickBlog();

// The ring index of the record of the hovered text row, -1 when no row with a
// record is hovered.
int32_t GetHoveredBlogRecord();
// The hovered id.
int32_t GetBlogViewHover();
// Hovers item and clicks it (ClickBlog).
void ClickBlogItem(int32_t item);
// HOME and END: the top line goes to the first line or to the last page.
// 1 when the view moved, 0 when it stood there already.
int32_t ScrollBlogViewToTop();
int32_t ScrollBlogViewToEnd();
// Moves the view by lines (negative: up), not past either end. 1 when lines
// lie that way (the view moved), 0 when none do.
int32_t ScrollBlogView(int32_t lines);
// Hovers the next shown row after the hovered one whose record has a voice
// (cyclically, skipping the hovered row's record). 1 when a row was hovered,
// 0 when no shown row qualifies (the hover stays).
int32_t HoverNextBlogVoiceLine();
// A hovered button (1..5) is hovered no more.
void ClearBlogViewButtonHover();
// Hovers the id under the screen point.
void HoverBlogViewAt(int32_t x, int32_t y);
