// The backlog screen's view of the ring: the lines it shows and the one under
// the pointer.
//
// Not built yet: the screen; GetHoveredBlogRecord finds no line meanwhile.
#pragma once

#include <cstdint>

// The ring index of the record of the hovered text line of the open backlog
// screen, -1 when no line with a record is hovered.
int32_t GetHoveredBlogRecord();
