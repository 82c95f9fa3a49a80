// Hook tables: the functions a higher folder connects to a lower one at
// set-up. Every entry of a table starts as NoHook, so an entry the higher
// folder leaves out of its initializer does nothing, and the lower folder
// calls each entry without testing it first.
#pragma once

// Does nothing and answers the value-initialised result (0, or a null
// pointer). An entry `R (*name)(Args...) = NoHook;` takes the matching one.
template <typename R, typename... Args> R NoHook(Args...) {
    return R();
}
