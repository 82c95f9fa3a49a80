#include "script/se_entries.h"

SeEntry gSeEntries[SE_ENTRY_COUNT];
