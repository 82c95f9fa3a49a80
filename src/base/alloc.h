// The 8-byte-aligned allocation of drawing buffers (masks, alpha planes).
#pragma once

#include <cstddef>
#include <cstdint>

// A new block of at least size bytes starting on an 8-byte boundary, its
// bytes not cleared; free() releases it (free(NULL) does nothing). A size of
// 0 still gives a block to free. NULL when it fails, also for a size too
// large to round up to a multiple of 8.
uint8_t* AllocAligned8(size_t size);
