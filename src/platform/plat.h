// The platform layer: what the engine asks of the machine it runs on.
//
// One narrow interface per area (clock, window and messages, dialogs, the
// display, files, settings store, single instance, text conversion, and
// standard error, which every line of the program goes through). Each area has two
// backends: "sdl" (a real window on SDL2) and "headless" (virtual clock,
// input from a file, no display), chosen once by PlatInit. Engine code only
// includes these headers; nothing outside src/platform sees SDL, FreeType,
// fontconfig, FFmpeg, iconv or libpng.
//
// Layout: plat_<area>.h is an area's interface; plat_sdl.cpp and
// plat_headless.cpp hold the two backends of the areas that differ (clock,
// window and messages, dialogs, the display; their narrow interfaces are in
// plat_backend.h); sound has its own pair (plat_sound_sdl.cpp and
// plat_sound_headless.cpp over one mixer, the headless one written to
// TESSIVON_AUDIO); files, the store, text, glyphs (FreeType and fontconfig)
// and the single-instance lock are the same for both. The input devices
// (plat_input.h) keep one mirror and ticker (plat_input.cpp) that
// plat_input_sdl.cpp and plat_input_headless.cpp fill. Movies (plat_movie.h,
// FFmpeg) are one file for both; the headless update waits for the decoder.
#pragma once

#include <cstdint>

enum PlatBackendKind {
    PLAT_BACKEND_SDL = 0,
    PLAT_BACKEND_HEADLESS = 1,
};

// Chooses the backend (TESSIVON_PLATFORM=headless, else sdl) and brings up
// what every run needs. First, any of descriptors 0, 1 and 2 that is closed
// is opened onto /dev/null. Then the clock and the event source; SIGINT,
// SIGTERM and SIGHUP become PMSG_END, though a SIGHUP ignored at start
// (nohup) stays ignored, and so does a display that goes away (one line on
// standard error); SIGXFSZ and SIGPIPE are ignored until PlatShutdown, so
// that a write past the file-size limit or to a pipe nobody reads fails
// instead of ending the program. The first call also registers, with atexit,
// a stop of the layer's threads, so that no exit finds one running. The
// environment is read here, so PlatShutdown then PlatInit starts afresh. The
// sdl backend opens the display only when first needed. Any other entry
// point called first runs PlatInit itself. 1 on success; a second call
// without PlatShutdown keeps the backend and returns 1.
int PlatInit();
// Tears down what PlatInit and the window brought up (a window still open is
// closed without messages, the queue is emptied); safe to call twice. The
// signal dispositions found at start come back, unless the quit signals are
// held (PlatHoldQuitSignals): then every signal PlatInit handles or ignores
// stays so until the process ends or a later PlatInit takes them over.
void PlatShutdown();
// The run's files are written and its exit status is decided: from here on a
// quit signal (a second one included, which otherwise ends the program by the
// signal) changes nothing, up to the process's end. PlatInit lifts the hold.
void PlatHoldQuitSignals();
// The run's end writes its last file next (the settings store): the quit
// signals are held, as by PlatHoldQuitSignals, the moment the next file that
// PlatWriteFileAtomic writes is in place, before the sync of its folder. A
// write that fails holds nothing: the caller holds them itself afterwards.
void PlatHoldQuitSignalsAtNextFile();
PlatBackendKind PlatGetBackend();
// 1 on the program's main thread (the one that ran its start-up, where the
// window, the game and its files are driven), 0 on any other (the input
// ticker, the sound passes, a movie's decoder). A cheap comparison.
int PlatIsMainThread();
