// Auto save.
//
// Not built yet: the auto save itself; RunAutoSave drops the request meanwhile.
#pragma once

#include <cstdint>

// Set by the script; performed at the end of the frame.
extern int32_t gAutoSaveRequest;

// Writes the auto save asked for in this frame, if any, and clears the request.
void RunAutoSave();
// Asks for an auto save at the end of the frame.
void RequestAutoSave();
