#include "game/handlers.h"

#include "base/not_built.h"

// Not built yet: no key or pad button acts.
void OnKeyInput(WndHandle /*window*/, uint32_t /*now*/, const InputSnapshot* /*keys*/,
                const InputSnapshot* /*pad*/) {
    NOT_BUILT_YET();
}

// Not built yet: the pointer hovers nothing.
void OnMouseMove(int32_t /*x*/, int32_t /*y*/, int32_t /*wheel*/) {
    NOT_BUILT_YET();
}

// Not built yet: clicks do nothing.
void OnLeftClick(WndHandle /*window*/, int32_t /*x*/, int32_t /*y*/) {
    NOT_BUILT_YET();
}

void OnRightClick() {
    NOT_BUILT_YET();
}

void OnMiddleClick() {
    NOT_BUILT_YET();
}

void OnNoButton() {}
