// Image loaders: pictures from image files into surface slots.
//
// The slot loaders record where the picture came from (SlotSource), so the
// display can reload the slot after a display-mode switch or a lost surface.
// archive is an archive file name, or NULL or "" for a plain file path; image
// numbers are 1-based.
#pragma once

#include <cstdint>

#include "gfx/qip.h"

// Decodes the image into three planes, (re)creates the slot at the image's
// size and uploads it. 1 or 0; a name that does not fit the slot's source
// record fails before anything is read.
int LoadQipToSurface(int32_t slot, uint32_t image, const char* archive, const char* file);
// The same; on success also the image's directory entry and the file's depth.
int LoadQipToSurfaceEx(int32_t slot, uint32_t image, QipEntry* entry, uint32_t* bpp,
                       const char* archive, const char* file);
// Image 1 as the base with the part images selected by partMask drawn over
// it: for bit k, lowest first, image k + 2 at its own entry position, its
// pure green pixels left out when the part is keyed. Parts are clipped to the
// base. Each drawn part records the composite (kind 1, partMask) for reloads.
// 1, or 0 at the first failure (parts drawn before stay drawn).
int LoadQipComposite(int32_t slot, uint32_t partMask, const char* archive, const char* file);
// An 8-bit image as width x height bytes (its raw indices: mask values) in a
// new buffer starting on an 8-byte boundary, *mask, which the caller frees
// (free()). entry, when given, gets the image's directory entry (its size).
// 1, or 0 with *mask NULL and nothing allocated for a missing or damaged
// image or a file that is not 8-bit.
int LoadQipMask(uint32_t image, const char* file, const char* archive, uint8_t** mask,
                QipEntry* entry = nullptr);
// The mask of a picture of width x height: LoadQipMask, and also 0 with
// nothing allocated when the mask's size differs from the picture's, so that
// its users may read it at the picture's size.
int LoadPictureMask(uint32_t image, const char* file, const char* archive, uint32_t width,
                    uint32_t height, uint8_t** mask, QipEntry* entry = nullptr);
// The mask of the picture in slot: LoadPictureMask at the slot's surface
// size; 0 with nothing allocated when the slot is empty.
int LoadSlotMask(int32_t slot, uint32_t image, const char* file, const char* archive,
                 uint8_t** mask, QipEntry* entry = nullptr);
