#include "game/blogview.h"

#include "base/not_built.h"

// Not built yet: the backlog screen; no line is ever hovered.
int32_t GetHoveredBlogRecord() {
    NOT_BUILT_YET();
    return -1;
}

// Not built yet: the screen never opens, so none of these is reached in play.
void TryOpenBlog() {
    NOT_BUILT_YET();
}

void CloseBlog() {
    NOT_BUILT_YET();
}

int32_t GetBlogViewHover() {
    NOT_BUILT_YET();
    return 0;
}

void ClickBlogItem(int32_t /*item*/) {
    NOT_BUILT_YET();
}

void ClickBlog() {
    NOT_BUILT_YET();
}

void ScrollBlogViewToTop() {
    NOT_BUILT_YET();
}

void ScrollBlogViewToEnd() {
    NOT_BUILT_YET();
}

int32_t ScrollBlogView(int32_t /*lines*/) {
    NOT_BUILT_YET();
    return 0;
}

void HoverNextBlogVoiceLine() {
    NOT_BUILT_YET();
}

void ClearBlogViewButtonHover() {
    NOT_BUILT_YET();
}

void HoverBlogViewAt(int32_t /*x*/, int32_t /*y*/) {
    NOT_BUILT_YET();
}
