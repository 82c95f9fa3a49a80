// The platform layer: what the engine asks of the machine it runs on.
//
// One narrow interface per area (clock, window and messages, dialogs, files,
// settings store, single instance, text conversion). Each area has two
// backends: "sdl" (a real window on SDL2) and "headless" (virtual clock,
// input from a file, no display), chosen once by PlatInit. Engine code only
// includes these headers; nothing outside src/platform sees SDL, FreeType,
// fontconfig, FFmpeg or iconv.
#pragma once

#include <cstdint>

enum PlatBackendKind {
    PLAT_BACKEND_SDL = 0,
    PLAT_BACKEND_HEADLESS = 1,
};

// Chooses the backend (TESSIVON_PLATFORM=headless, else sdl) and brings up
// what every run needs (the clock, the event source). 1 on success.
int PlatInit();
// Tears down what PlatInit and the window brought up; safe to call twice.
void PlatShutdown();
PlatBackendKind PlatGetBackend();
