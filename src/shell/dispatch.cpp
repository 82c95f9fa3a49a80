#include "shell/dispatch.h"

InputMode gInputMode = INPUT_MODE_MOUSE;

// Placeholder: the input handlers do not exist yet, so nothing is routed.
void DispatchInput(const InputSnapshot* /*keys*/, const MouseSnapshot* /*mouse*/,
                   const InputSnapshot* /*pad*/, uint32_t /*now*/, WndHandle /*window*/) {}
