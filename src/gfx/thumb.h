// Save thumbnails: a slot shrunk to 16 % of its size (128 x 96 for the
// 800 x 600 frame) and handed back as three colour planes.
#pragma once

#include <cstdint>

constexpr int THUMB_WIDTH = 128; // the thumbnail of an 800 x 600 slot
constexpr int THUMB_HEIGHT = 96;
constexpr int THUMB_PLANES_SIZE = 3 * THUMB_WIDTH * THUMB_HEIGHT; // 36864 bytes
constexpr double THUMB_SCALE = 0.16;

// One block of 3 x w x h bytes: the blue plane, then green, then red, each
// w x h bytes row-major, 8-bit channel values. Made by CaptureThumbnail and
// freed by its caller (FreeThumbnail, or free()).
using ThumbnailPlanes = uint8_t*;

// The thumbnail size of a width x height slot: trunc(side x 0.16) each.
void GetThumbnailSize(uint32_t width, uint32_t height, int32_t* w, int32_t* h);
// Shrinks the slot's whole picture (bilinear when the UseFilt setting is on)
// into a new block. *out is NULL first and the block on success. 1, or 0
// when the slot is empty, too small for a thumbnail of one pixel, or memory
// runs out.
int CaptureThumbnail(int32_t slot, ThumbnailPlanes* out);
// Frees the block and sets it to NULL.
void FreeThumbnail(ThumbnailPlanes* planes);
