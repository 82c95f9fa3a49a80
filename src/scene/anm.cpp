#include "scene/anm.h"

// Placeholders until part animations are built.
int IsAnmWaiting() {
    return 0;
}

void ClearAnmWaits() {}

void RequestTrackStop(int32_t /*layer*/, int32_t /*track*/) {}
