// The 8-byte-aligned allocation of drawing buffers (masks, alpha planes).
#pragma once

#include <cstddef>
#include <cstdint>

// Allocates size + 7 bytes; *aligned is the block rounded up to a multiple of 8
// and *raw what must be freed. 0 (raw = NULL, aligned untouched) when it fails.
int AllocAligned8(size_t size, uint8_t** aligned, uint8_t** raw);
// Rounds a raw block address up to the next multiple of 8.
uint8_t* AlignPtr8(uint8_t* raw);
