// Inside the platform layer only: the narrow interface of each area that has
// two backends, and the pieces the backends share. Engine code never includes
// this header.
#pragma once

#include "platform/plat.h"
#include "platform/plat_display.h"
#include "platform/plat_window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/plat_clock.h"

// Clock and sleeping.
struct PlatClockImpl {
    virtual ~PlatClockImpl() = default;
    virtual uint32_t GetTime() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    virtual int64_t GetCalendarTime() = 0;
    // Calendar seconds as a broken-down date and time of the local zone.
    virtual void ToLocalTime(int64_t seconds, PlatDateTime* out) = 0;
};

// The window and the event source feeding the message queue.
struct PlatWindowImpl {
    virtual ~PlatWindowImpl() = default;
    virtual int Create(const PlatWindowDesc& desc) = 0;
    virtual void Show() = 0;
    virtual void Close() = 0; // the window goes; no message is sent
    virtual void SetTitle(const char* title) = 0;
    virtual void Raise() = 0;
    virtual int IsMinimised() = 0;
    virtual void SetMode(int fullScreen, int x, int y) = 0;
    virtual void GetDesktop(int* width, int* height, int* bitsPerPixel) = 0;
    // Turns pending events (due by now) into posted messages.
    virtual void PumpEvents() = 0;
    virtual void SetTextInput(int on) = 0;
    // The pointer in game-screen coordinates; the platform's pointer functions
    // (plat_input.h) come here. The defaults keep a pointer that never moves.
    virtual int GetPointerPos(int32_t* x, int32_t* y) {
        *x = pointerX;
        *y = pointerY;
        return 1;
    }
    virtual void SetPointerPos(int32_t x, int32_t y) {
        pointerX = x;
        pointerY = y;
    }
    virtual void ShowPointer(int show) { pointerShown = show ? 1 : 0; }
    virtual int IsPointerShown() { return pointerShown; }

  protected:
    int32_t pointerX = 0, pointerY = 0;
    int pointerShown = 1;
};

// Message boxes (texts already in UTF-8; the log line is printed by the caller).
struct PlatDialogImpl {
    virtual ~PlatDialogImpl() = default;
    virtual int Show(int hasOwner, const std::string& text, const std::string& caption,
                     uint32_t type) = 0;
};

// The display: what shows the engine's frame picture. The common code
// (plat_display.cpp) checks sizes and picks the pixel format.
struct PlatDisplayImpl {
    virtual ~PlatDisplayImpl() = default;
    // 1 when a 16-bit display is 5-5-5 (a 15-bit desktop), 0 for 5-6-5.
    virtual int Is555() = 0;
    virtual int Open(int32_t width, int32_t height, const PlatPixelFormat& format) = 0;
    virtual void Close() = 0;
    virtual int Present(const uint8_t* pixels, int32_t pitch) = 0;
    // The caller vouches the picture is the one presented last: a display
    // that still shows (or keeps) it may skip the work. By default a present.
    virtual int PresentUnchanged(const uint8_t* pixels, int32_t pitch) {
        return Present(pixels, pitch);
    }
    // The caller vouches the picture differs from the one presented last only
    // in rows top to bottom (0 <= top <= bottom <= height): a display that
    // still keeps that picture reads those rows alone. By default a present.
    virtual int PresentRows(const uint8_t* pixels, int32_t pitch, int32_t top, int32_t bottom) {
        (void)top;
        (void)bottom;
        return Present(pixels, pitch);
    }
    // Writes the last presented picture as PNG (headless); 0 when there is none.
    virtual int Dump(const char* path) = 0;
};

struct PlatBackendSet {
    std::unique_ptr<PlatClockImpl> clock;
    std::unique_ptr<PlatWindowImpl> window;
    std::unique_ptr<PlatDialogImpl> dialog;
    std::unique_ptr<PlatDisplayImpl> display;
};

PlatBackendSet PlatMakeSdlBackend();
PlatBackendSet PlatMakeHeadlessBackend();

// The backend in use (PlatInit runs first when nothing chose one yet).
PlatClockImpl& PlatClock();
PlatWindowImpl& PlatWindow();
PlatDialogImpl& PlatDialog();
PlatDisplayImpl& PlatDisplay();

// Window state shared by both backends (plat_window.cpp).
// Reports the window's activation as an event source sees it; PMSG_ACTIVATE
// is posted only when (active, minimised) differs from what was last reported,
// as a window system reports changes only. active: 0, 1, or
// 2 (by a click).
void PlatReportActivation(int active, int minimised);
// Forgets the window state and empties the queue (PlatShutdown).
void PlatResetWindowState();

// Input devices (plat_input_sdl.cpp): the sdl window's pointer warp tells the
// input side where it put the pointer, in window pixels (as SDL's motion
// events report positions), so the motion the warp causes is not counted as
// the player's: the next motion event counts from there. Main thread.
void PlatInputNoteWarp(int32_t x, int32_t y);

// Quit signals (SIGINT, SIGTERM, SIGHUP) noticed since the last call: 1 once
// per signal burst.
int PlatTakeQuitSignal();
// A descriptor that becomes readable at the first quit signal since PlatInit
// and stays so (taking the signal does not change it): waits that must end
// when the run is asked to quit poll it. -1 when it could not be made.
int PlatQuitSignalFd();
// A file that PlatWriteFileAtomic wrote is in place (renamed over the old
// one): the quit signals are held when PlatHoldQuitSignalsAtNextFile asked
// for it. Main thread.
void PlatNoteFileInPlace();
// Headless runs' test hook at that moment (TESSIVON_STORE_SIGNAL): the
// signal the process then sends itself twice, as a user who insists; nothing
// when unset, and with the sdl backend.
void PlatSendStoreSignal();
// The display went away (its connection to the window system broke): prints
// "tessivon: the display NAME was lost; the game ends" on standard error the
// first time, and ends the run as a quit signal does (PlatTakeQuitSignal,
// PlatQuitSignalFd). The caller no longer uses the display. Main thread.
void PlatNoteDisplayLost(const char* name);
// In a child process between fork and exec: the signals PlatInit ignores
// (SIGPIPE, SIGXFSZ) get back the dispositions the program was started with.
// Async-signal-safe.
void PlatRestoreStartSignals();
// At exit, whatever still runs: every started movie's decoding thread stops
// (plat_movie.cpp), then every sound task's thread (plat_sound_wait.cpp),
// joined unless it is the calling thread. What they belong to stays
// allocated, as its owners may still hold it. Not for a run that goes on.
void PlatStopMoviesForExit();
void PlatStopSoundTasksForExit();
// Waits for a thread that was asked to stop to end, unless it is the calling
// thread (an exit called on it): that one cannot be waited for and is let go,
// to end with the process. Nothing for a thread that is not joinable.
void PlatJoinStoppedThread(std::thread& thread);
// Single instance: posts PMSG_RAISE when a later start poked this one.
void PlatPollInstance();

// Reads an unsigned decimal environment value; a missing one gives def, a bad
// one gives def after a warning on standard error.
uint64_t PlatEnvNumber(const char* name, uint64_t def, uint64_t max);

// 1 when a and b are equal ignoring the case of ASCII letters (plat_file.cpp).
bool PlatEqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
