#include "gfx/thumb.h"

#include <cstdlib>

int CaptureThumbnail(int32_t /*slot*/, Thumbnail* /*thumb*/) {
    return 0;
}

void FreeThumbnail(Thumbnail* thumb) {
    free(thumb->planes);
    thumb->planes = nullptr;
}
