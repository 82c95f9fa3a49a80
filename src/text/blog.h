// Backlog recording.
//
// Not built yet: ClearBlog is a placeholder with no ring to clear.
#pragma once

// Zeroes the whole backlog ring, its count, head and screen flag included.
void ClearBlog();
