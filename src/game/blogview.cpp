#include "game/blogview.h"

// Placeholder until the backlog screen is built: no line is ever hovered.
int32_t GetHoveredBlogRecord() {
    return -1;
}
