#include "gfx/slots.h"

// Placeholder until the surface slots are built: there is nothing to draw on.
int BltList(const BltEntry* /*list*/) {
    return 1;
}
