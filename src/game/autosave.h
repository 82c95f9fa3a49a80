// Auto save.
//
// Not built yet: RunAutoSave is a placeholder that drops the request.
#pragma once

#include <cstdint>

// Set by the script; performed at the end of the frame.
extern int32_t gAutoSaveRequest;

void RunAutoSave();
// Asks for an auto save at the end of the frame.
void RequestAutoSave();
