// The one place where the tests of scene/, text/ and script/ reach the game's
// set-up: the subsystems' hooks connected to the game's functions, so that a
// subsystem driven alone tells and asks the game as in a running game.
#pragma once

#include "game/hooks.h"

namespace testutil {

// Connects every hook of the subsystems to the game's functions (again: no
// change).
inline void ConnectSubsystemHooks() {
    ConnectGameHooks();
}

} // namespace testutil
