// Hook tables: the functions a higher folder connects to a lower one at
// set-up. Their setters put a no-op in every entry left empty, so a caller
// calls an entry without testing it first.
#pragma once

#include <cstddef>

// Puts into an empty entry a function that does nothing and answers the
// value-initialised result (0, or a null pointer). Usable in constant
// expressions, so a table can start filled before any code runs.
template <typename R, typename... Args> constexpr void FillHook(R (*&entry)(Args...)) {
    if (entry == nullptr) {
        entry = [](Args...) -> R { return R(); };
    }
}

// Puts noOp into an empty entry: for an entry whose "nothing" is another
// answer than 0.
template <typename R, typename... Args>
constexpr void FillHook(R (*&entry)(Args...), R (*noOp)(Args...)) {
    if (entry == nullptr) {
        entry = noOp;
    }
}

// The size of a table of count entries: a setter asserts it, so that an
// entry added to a table is not left out of its filling.
template <int count> constexpr std::size_t HookTableSize() {
    return count * sizeof(void (*)());
}
