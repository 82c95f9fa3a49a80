#include "script/script_timer.h"

ScriptTimer gScriptTimer;
ScriptWait gScriptWait;
