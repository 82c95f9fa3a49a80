// Auto save.
//
// Not built yet: RunAutoSave is a placeholder; no auto save is ever requested.
#pragma once

void RunAutoSave();
