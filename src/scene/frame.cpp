#include "scene/frame.h"

// Placeholder until the scene is built.
void UpdateFrame(uint32_t /*elapsed*/, InputMode /*mode*/, uint32_t /*now*/) {}
