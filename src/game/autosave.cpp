#include "game/autosave.h"

// Placeholder until auto save is built.
void RunAutoSave() {}
