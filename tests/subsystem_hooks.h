// The set-up the tests of scene/, text/ and script/ share: a test folder as
// a hard-disk install holding a kit-made CHIP.ARC on the headless display,
// and the one place where they reach the game: the subsystems' hooks
// connected to the game's functions, so that a subsystem driven alone tells
// and asks the game as in a running game.
#pragma once

#include "gfx/display_fixture.h"
#include "test_util.h"

#include <cstdio>
#include <vector>

#include "base/cfg.h"
#include "game/hooks.h"
#include "base/base_blocks.h"
#include "kit/ui_images.h"

namespace testutil {

// Connects every hook of the subsystems to the game's functions (again: no
// change).
inline void ConnectSubsystemHooks() {
    ConnectGameHooks();
}

// Opens the headless display at 32 bits, resets the settings to a type 2
// install in tmp, and writes tmp's CHIP.ARC with the resident pictures and
// extra. Result: 1, or 0 when the archive could not be written.
inline int OpenInstall(const TempDir& tmp, const std::vector<kit::ChipEntry>& extra = {}) {
    gfxtest::OpenDisplay(32);
    gSettings = {};
    gSettings.InstallType = 2;
    snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", tmp.path().c_str());
    return kit::WriteResidentChipArc(tmp / "CHIP.ARC", extra);
}

// Undoes OpenInstall: empty settings and the display closed.
inline void CloseInstall() {
    gSettings = {};
    gfxtest::CloseDisplay();
}

} // namespace testutil
