#include "text/sel.h"

SelState gSel;

// Placeholder until the choice panel is built.
void StartSelFadeOut() {}
