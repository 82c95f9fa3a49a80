#include "shell/dispatch.h"

#include "base/not_built.h"

// Not built yet: the input handlers, so nothing is routed.
void DispatchInput(const InputSnapshot* /*keys*/, const MouseSnapshot* /*mouse*/,
                   const InputSnapshot* /*pad*/, uint32_t /*now*/, WndHandle /*window*/) {
    NOT_BUILT_YET();
}
