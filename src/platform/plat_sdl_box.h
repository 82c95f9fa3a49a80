// Inside the platform layer only (the sdl backend): message boxes shown by a
// child process, so that a quit signal can close them.
#pragma once

#include <cstdint>
#include <string>

// Shows an SDL message box (flags: SDL's message box flags; caption and text
// in UTF-8) in a child process running this program, and waits until it is
// dismissed or a quit signal arrives (PlatQuitSignalFd readable, also when it
// came before the call). A quit signal ends the child, which takes the box
// window with it; the caller then goes on as if the box had been dismissed.
// ownerXid is the X window the box belongs to (it stays above it), 0 for none.
// Returns 1 when the box ran (or the signal ended it), 0 when no child could
// show it (the caller may show the box itself). A child that ran but could
// not show the box leaves SDL's reason in *failure (empty when it had none,
// as when its display connection broke); the child says nothing itself.
int PlatRunBoxInChild(uint32_t flags, const std::string& caption, const std::string& text,
                      unsigned long ownerXid, std::string* failure);
