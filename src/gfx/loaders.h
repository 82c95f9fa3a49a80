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
// Image 1 as the base with the part images selected by partMask drawn over it.
// Placeholder: not built yet (the image loaders' issue builds it); fails.
int LoadQipComposite(int32_t slot, uint32_t partMask, const char* archive, const char* file);
