// Placeholder of the input devices until both backends read them: no device
// reports anything, the ticker never ticks, the pointer stays at (0, 0).
#include "platform/plat_input.h"

#include <cstring>

namespace {
int32_t gPointerShown = 1;
} // namespace

int PlatOpenInput() {
    return 1;
}

void PlatCloseInput() {}

void PlatReadInput(PlatInputState* out) {
    memset(out, 0, sizeof *out);
}

int PlatAreMouseButtonsSwapped() {
    return 0;
}

int PlatStartTicker(uint32_t /*periodMs*/, void (*/*tick*/)(void* arg), void* /*arg*/) {
    return 0;
}

void PlatStopTicker() {}

int PlatGetPointerPos(int32_t* x, int32_t* y) {
    *x = 0;
    *y = 0;
    return 1;
}

void PlatSetPointerPos(int32_t /*x*/, int32_t /*y*/) {}

void PlatShowPointer(int show) {
    gPointerShown = show ? 1 : 0;
}

int PlatIsPointerShown() {
    return gPointerShown;
}
