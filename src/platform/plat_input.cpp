// Placeholder of the input devices until both backends read them: no device
// reports anything and the ticker never ticks. The pointer belongs to the
// window's backend.
#include "platform/plat_input.h"

#include <cstring>

#include "platform/plat_backend.h"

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

int PlatStartTicker(uint32_t /*periodMs*/, void (* /*tick*/)(void* arg), void* /*arg*/) {
    return 0;
}

void PlatStopTicker() {}

int PlatGetPointerPos(int32_t* x, int32_t* y) {
    return PlatWindow().GetPointerPos(x, y);
}

void PlatSetPointerPos(int32_t x, int32_t y) {
    PlatWindow().SetPointerPos(x, y);
}

void PlatShowPointer(int show) {
    PlatWindow().ShowPointer(show);
}

int PlatIsPointerShown() {
    return PlatWindow().IsPointerShown();
}

void PlatInputNoteWarp(int32_t /*x*/, int32_t /*y*/) {}
