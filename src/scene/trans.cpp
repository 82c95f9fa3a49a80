#include "scene/trans.h"

TransState gTrans;

// Placeholder until transitions are built: a transition ends at once.
void UpdateTrans(uint32_t /*now*/) {
    gTrans.active = 0;
}
