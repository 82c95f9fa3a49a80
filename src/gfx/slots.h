// Surface slots and blit lists.
//
// Not built yet: only the blit-list record and the fixed slot of the frame
// image exist; BltList is a placeholder that draws nothing.
#pragma once

#include <cstdint>

constexpr int32_t SLOT_FRAME = 0;
constexpr int32_t SLOT_BACK = -1;
constexpr int32_t BLT_LIST_END = -2;

struct SlotRect {
    int32_t left, top, right, bottom;
};

struct BltEntry {
    int32_t dst;
    int32_t src;
    SlotRect srcRect;
    SlotRect dstRect;
    uint32_t flags;
};

// Draws each entry of a list ended by dst == BLT_LIST_END. 1 on success.
int BltList(const BltEntry* list);
