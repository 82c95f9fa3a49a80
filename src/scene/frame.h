// The per-frame update and draw of the game screen.
//
// Not built yet: UpdateFrame is a placeholder that draws nothing.
#pragma once

#include <cstdint>

#include "shell/dispatch.h"

void UpdateFrame(uint32_t elapsed, InputMode mode, uint32_t now);
