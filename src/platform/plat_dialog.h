// Message boxes.
#pragma once

#include <cstdint>

constexpr uint32_t PLAT_MB_OK = 0x00;
constexpr uint32_t PLAT_MB_ICONHAND = 0x10;
constexpr int PLAT_IDOK = 1;

// Shows a modal box (text and caption in code page 932) and copies it to
// standard error as "messagebox: <caption>: <text>" in UTF-8. The headless
// backend only prints and answers as a press of OK. Returns the button
// pressed (PLAT_IDOK).
int PlatMessageBox(int hasOwner, const char* text, const char* caption, uint32_t type);
