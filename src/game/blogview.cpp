#include "game/blogview.h"

#include "base/not_built.h"

// Not built yet: the backlog screen; no line is ever hovered.
int32_t GetHoveredBlogRecord() {
    NOT_BUILT_YET();
    return -1;
}
