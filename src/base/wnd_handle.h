// The window as the engine names it: the program has one main window.
#pragma once

using WndHandle = int;
constexpr WndHandle WND_NONE = 0; // no owner (boxes shown before the window exists)
constexpr WndHandle WND_MAIN = 1; // the main window
