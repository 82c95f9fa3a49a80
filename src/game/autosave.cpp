#include "game/autosave.h"

int32_t gAutoSaveRequest;

// Placeholder until auto save is built: the request is dropped.
void RunAutoSave() {
    gAutoSaveRequest = 0;
}

void RequestAutoSave() {
    gAutoSaveRequest = 1;
}
