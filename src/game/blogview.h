// The backlog screen's view of the ring: the lines it shows and the one under
// the pointer.
//
// Not built yet: the screen. It never opens meanwhile: GetHoveredBlogRecord
// finds no line, the queries answer 0 and the rest does nothing.
#pragma once

#include <cstdint>

// The ring index of the record of the hovered text line of the open backlog
// screen, -1 when no line with a record is hovered.
int32_t GetHoveredBlogRecord();

// Opens the backlog screen over the paused game when the backlog holds a
// record. Not built yet: nothing opens.
void TryOpenBlog();
// Closes the screen (the timers resume 150 ms later).
void CloseBlog();
// The hovered item: 1..5 the buttons, 6 + k text row k of the view, 0 none.
int32_t GetBlogViewHover();
// Hovers item (as GetBlogViewHover) and clicks it (ClickBlog).
void ClickBlogItem(int32_t item);
// The hovered item acts: a button scrolls or closes, a text line replays its
// voice.
void ClickBlog();
// HOME and END: the view's top line goes to the first line or to the last page.
void ScrollBlogViewToTop();
void ScrollBlogViewToEnd();
// Moves the view by lines (negative: up), not past either end. 1 when it
// moved or could, 0 when no line lies that way.
int32_t ScrollBlogView(int32_t lines);
// Hovers the next shown line after the selected one that can replay a voice.
void HoverNextBlogVoiceLine();
// A hovered button (1..5) is hovered no more.
void ClearBlogViewButtonHover();
// Hovers the item under the screen point.
void HoverBlogViewAt(int32_t x, int32_t y);
