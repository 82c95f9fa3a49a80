#include "shell/dispatch.h"

// Placeholder: the input handlers do not exist yet, so nothing is routed.
void DispatchInput(const InputSnapshot* /*keys*/, const MouseSnapshot* /*mouse*/,
                   const InputSnapshot* /*pad*/, uint32_t /*now*/, WndHandle /*window*/) {}
