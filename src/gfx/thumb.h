// Save thumbnails.
//
// Not built yet: CaptureThumbnail is a placeholder that captures nothing.
#pragma once

#include <cstdint>

constexpr int THUMB_WIDTH = 128;
constexpr int THUMB_HEIGHT = 96;

// A 128 x 96 picture as three planes (blue, green, red).
struct Thumbnail {
    uint8_t* planes;
};

// Scales the slot's picture into thumb. 1 on success.
int CaptureThumbnail(int32_t slot, Thumbnail* thumb);
// Frees the planes and clears the record.
void FreeThumbnail(Thumbnail* thumb);
