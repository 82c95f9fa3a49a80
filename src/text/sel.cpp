#include "text/sel.h"

SelState gSel;
