#include "game/autosave.h"

#include "base/not_built.h"

int32_t gAutoSaveRequest;

// Not built yet: auto save; the request is dropped.
void RunAutoSave() {
    NOT_BUILT_YET();
    gAutoSaveRequest = 0;
}

void RequestAutoSave() {
    gAutoSaveRequest = 1;
}
