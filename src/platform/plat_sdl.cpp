// The sdl backend: a real window on SDL2, the monotonic clock, SDL message boxes.
// Video is brought up on first need (the desktop query, the window, a message
// box), so a machine without a display only fails where a display is needed.
//
// A display that goes away (the X server ended, an ssh -X session dropped)
// ends the run in order, as a hang-up does. Xlib reports a broken connection
// to its I/O error handler and then to the connection's exit handler, whose
// default calls exit(1). The handlers set here note the loss and return: Xlib
// then marks the connection dead and returns to SDL, and from then on nothing
// here calls SDL's video again (the window, renderer and texture are let go
// without a word to the server).
#include "platform/plat_backend.h"
#include "platform/plat_dialog.h"
#include "platform/plat_input_impl.h"
#include "platform/plat_sdl_box.h"
#include "platform/plat_text.h"
#include "platform/plat_window.h"
#include "platform/plat_stderr.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(TESSIVON_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int kGameWidth = 800;
constexpr int kGameHeight = 600;

// gSdl.video once the display went away.
constexpr int kVideoLost = -2;

struct SdlShared {
    int video; // 0 not tried, 1 up, -1 failed, kVideoLost
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture; // the frame picture, 0x00RRGGBB words
    int textureWidth, textureHeight;
    int fullScreen;
    int frameX, frameY; // requested frame position in windowed mode
    // The window no longer shows the last presented picture (new texture,
    // cleared, resized, exposed): the next present shows its frame even when
    // the frame has not changed.
    int stale;
};
SdlShared gSdl;

#if defined(TESSIVON_HAVE_X11_IO_EXIT) && defined(SDL_VIDEO_DRIVER_X11)
// The window's X connection, while it is watched.
Display* gXDisplay;

// The display went away: everything made on it is let go (not destroyed,
// which would speak to the dead connection), and the run ends in order.
void LoseVideo(const char* name) {
    gSdl.video = kVideoLost;
    gSdl.window = nullptr;
    gSdl.renderer = nullptr;
    gSdl.texture = nullptr;
    PlatNoteDisplayLost(name);
}

// Xlib's I/O error handler, for every connection of the process: called when
// one breaks. Returning lets Xlib go on to the connection's exit handler.
int OnXConnectionBroken(Display* display) {
    if (display == gXDisplay) {
        gXDisplay = nullptr;
    }
    LoseVideo(DisplayString(display));
    return 0;
}

// The exit handler of the window's connection: returning (in place of
// Xlib's exit) leaves the connection dead and the program running.
void OnXConnectionExit(Display*, void*) {}

// Takes the I/O errors of the window's X connection (when the window is on
// X11): after a break Xlib returns instead of ending the program.
void WatchXConnection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display) {
        gXDisplay = info.info.x11.display;
        XSetIOErrorHandler(OnXConnectionBroken);
        XSetIOErrorExitHandler(gXDisplay, OnXConnectionExit, nullptr);
    }
}

// Before a call of SDL's that waits for an event from the server (showing,
// hiding or destroying the window, a switch to full screen, a box shown
// here): a round trip, so that a server that went away is noticed now. Xlib
// waits for an event in a loop that a dead connection never ends.
void CheckXConnection() {
    if (gXDisplay) {
        XSync(gXDisplay, False);
    }
}

// The connection is closed (video quit): nothing left to watch.
void ForgetXConnection() {
    gXDisplay = nullptr;
}
#else
void WatchXConnection(SDL_Window*) {} // no X connection to watch (or no way to outlive it)
void CheckXConnection() {}
void ForgetXConnection() {}
#endif

int EnsureVideo() {
    if (gSdl.video == 0) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // the layer has its own
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            PlatPrintErr("tessivon: no display: %s\n", SDL_GetError());
            gSdl.video = -1;
            return 0;
        }
        // Without a display SDL falls back to a driver that shows nothing;
        // that counts as no display unless it was asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
            !(asked && SDL_strcasecmp(asked, driver) == 0)) {
            PlatPrintErr("tessivon: no display (only SDL's \"%s\" video driver)\n", driver);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            gSdl.video = -1;
            return 0;
        }
        gSdl.video = 1;
        PlatTraceStartPhase("video");
    }
    return gSdl.video == 1;
}

void GetBorders(int* left, int* top) {
    int t = 0, l = 0, b = 0, r = 0;
    if (gSdl.window && SDL_GetWindowBordersSize(gSdl.window, &t, &l, &b, &r) == 0) {
        *left = l;
        *top = t;
    } else {
        *left = 0;
        *top = 0;
    }
}

// Places the frame (not the client area) at the requested position.
void PlaceFrame() {
    int l, t;
    GetBorders(&l, &t);
    SDL_SetWindowPosition(gSdl.window, gSdl.frameX + l, gSdl.frameY + t);
}

// The desktop's size; w and h stay as they are when it cannot be asked.
void DesktopSize(int* w, int* h) {
    SDL_DisplayMode mode;
    int display = gSdl.window ? SDL_GetWindowDisplayIndex(gSdl.window) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0) {
        *w = mode.w;
        *h = mode.h;
    }
}

// The X server's extensions that let a client draw OpenGL on a GPU: direct
// rendering (DRI3, DRI2) and NVIDIA's own GLX.
#if defined(TESSIVON_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
constexpr const char* kGpuGlExtensions[] = {"DRI3", "DRI2", "NV-GLX"};
#endif

// 1 when the window is on an X server that offers none of kGpuGlExtensions.
// There SDL's OpenGL renderer would run on Mesa's software rasteriser
// (llvmpipe): loading LLVM and compiling its shaders costs more at start than
// all the rest of it, and its drawing is no faster than SDL's own software
// renderer for the one streaming texture the game draws with.
int HasOnlySoftwareGl(SDL_Window* window) {
#if defined(TESSIVON_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display) {
        return 0;
    }
    int count = 0;
    char** names = XListExtensions(info.info.x11.display, &count);
    if (!names) {
        return 0;
    }
    int gpu = 0;
    for (int i = 0; i < count && !gpu; ++i) {
        for (const char* want : kGpuGlExtensions) {
            gpu = gpu || strcmp(names[i], want) == 0;
        }
    }
    XFreeExtensionList(names);
    return gpu ? 0 : 1;
#else
    (void)window; // no X server to ask: SDL chooses
    return 0;
#endif
}

// The index of SDL's render driver called name, or -1 (SDL's own choice).
int FindRenderDriver(const char* name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && strcmp(info.name, name) == 0) {
            return i;
        }
    }
    return -1;
}

// The render driver for the window: what SDL_RENDER_DRIVER names when it is
// set, SDL's own software renderer where OpenGL could only be software, else
// SDL's own choice (-1). The software renderer's window surface then goes to
// the X server as it is (SDL would otherwise put it on an OpenGL texture,
// unless SDL_FRAMEBUFFER_ACCELERATION says so).
int ChooseRenderDriver(SDL_Window* window) {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if ((asked && *asked) || !HasOnlySoftwareGl(window)) {
        return -1;
    }
    int software = FindRenderDriver("software");
    if (software >= 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    return software;
}

// With TESSIVON_TRACE_PRESENT set, prints which renderer SDL made
// ("tessivon: renderer NAME"), for the tests and scripts/bench.
void NoteRenderer() {
    SDL_RendererInfo info;
    if (gSdl.renderer && getenv("TESSIVON_TRACE_PRESENT") &&
        SDL_GetRendererInfo(gSdl.renderer, &info) == 0) {
        PlatPrintErr("tessivon: renderer %s\n", info.name ? info.name : "?");
    }
}

int EnsureRenderer() {
    if (!gSdl.renderer && gSdl.window) {
        int driver = ChooseRenderDriver(gSdl.window);
        gSdl.renderer = SDL_CreateRenderer(gSdl.window, driver, 0);
        if (!gSdl.renderer && driver >= 0) {
            gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, 0);
        }
        PlatTraceStartPhase("renderer");
        NoteRenderer();
    }
    return gSdl.renderer != nullptr;
}

void DestroyTexture() {
    if (gSdl.texture) {
        SDL_DestroyTexture(gSdl.texture);
    }
    gSdl.texture = nullptr;
    gSdl.stale = 1;
}

void ClearWindow() {
    if (!EnsureRenderer()) {
        return;
    }
    gSdl.stale = 1;
    SDL_SetRenderDrawColor(gSdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(gSdl.renderer);
    SDL_RenderPresent(gSdl.renderer);
}

// Where the picture goes in a window of ww x wh pixels: scaled with its
// aspect kept and centred, the rest black. The renderer's own logical size is
// not used, since it would also rescale the mouse events behind our back.
SDL_Rect PictureRect(int ww, int wh) {
    if (ww <= 0 || wh <= 0) {
        return SDL_Rect{0, 0, kGameWidth, kGameHeight};
    }
    SDL_Rect r;
    if (int64_t(ww) * kGameHeight <= int64_t(wh) * kGameWidth) {
        r.w = ww;
        r.h = int(int64_t(ww) * kGameHeight / kGameWidth);
    } else {
        r.h = wh;
        r.w = int(int64_t(wh) * kGameWidth / kGameHeight);
    }
    r.x = (ww - r.w) / 2;
    r.y = (wh - r.h) / 2;
    return r;
}

SDL_Rect WindowPictureRect() {
    int ww = kGameWidth, wh = kGameHeight;
    if (gSdl.window) {
        SDL_GetWindowSize(gSdl.window, &ww, &wh);
    }
    return PictureRect(ww, wh);
}

// Window pixel position -> game coordinates (rounded down, so a point left of
// or above the picture is negative).
void MapToGame(int x, int y, int* gx, int* gy) {
    SDL_Rect r = WindowPictureRect();
    *gx = int(std::floor(double(x - r.x) * kGameWidth / r.w));
    *gy = int(std::floor(double(y - r.y) * kGameHeight / r.h));
}

// Game coordinates -> the window pixel at the middle of that game pixel.
void MapToWindow(int gx, int gy, int* x, int* y) {
    SDL_Rect r = WindowPictureRect();
    *x = r.x + int(std::floor((gx + 0.5) * r.w / kGameWidth));
    *y = r.y + int(std::floor((gy + 0.5) * r.h / kGameHeight));
}

struct SdlClock final : PlatClockImpl {
    uint32_t GetTime() override {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
    }
    void Sleep(uint32_t ms) override {
        timespec req, rem;
        req.tv_sec = ms / 1000;
        req.tv_nsec = long(ms % 1000) * 1000000L;
        while (nanosleep(&req, &rem) != 0 && errno == EINTR) {
            req = rem;
        }
    }
    int64_t GetCalendarTime() override { return int64_t(time(nullptr)); }
    void ToLocalTime(int64_t seconds, PlatDateTime* out) override {
        time_t t = time_t(seconds);
        struct tm tm;
        if (localtime_r(&t, &tm) == nullptr) {
            return;
        }
        *out = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
};

struct SdlWindow final : PlatWindowImpl {
    // The shortest time between two pumps of the window system's events.
    static constexpr uint64_t kPumpIntervalNs = 1000000;
    int pumped = 0;          // the window system was pumped at least once
    uint64_t lastPumpNs = 0; // when (CLOCK_MONOTONIC)

    ~SdlWindow() override {
        Close();
        if (gSdl.video == 1) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        ForgetXConnection();
        gSdl = SdlShared{};
    }

    int Create(const PlatWindowDesc& desc) override {
        if (!EnsureVideo()) {
            return 0;
        }
        std::string title = PlatCp932ToUtf8(desc.title ? desc.title : "");
        gSdl.fullScreen = desc.fullScreen ? 1 : 0;
        gSdl.frameX = desc.x;
        gSdl.frameY = desc.y;
        Uint32 flags = SDL_WINDOW_HIDDEN;
        int w = desc.width > 0 ? desc.width : kGameWidth;
        int h = desc.height > 0 ? desc.height : kGameHeight;
        int x = desc.x, y = desc.y;
        if (gSdl.fullScreen) {
            // Made at the desktop's size as well, for a window system without
            // a manager that would honour the full-screen request.
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
            DesktopSize(&w, &h);
            x = y = 0;
        }
        gSdl.window = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
        if (!gSdl.window) {
            PlatPrintErr("tessivon: cannot create the window: %s\n", SDL_GetError());
            return 0;
        }
        WatchXConnection(gSdl.window);
        return 1;
    }

    void Show() override {
        CheckXConnection();
        if (!gSdl.window) {
            return;
        }
        SDL_ShowWindow(gSdl.window);
        if (!gSdl.fullScreen) {
            PlaceFrame(); // borders are known once the window is shown
        }
        ClearWindow();
    }

    void Close() override {
        CheckXConnection();
        DestroyTexture();
        if (gSdl.renderer) {
            SDL_DestroyRenderer(gSdl.renderer);
        }
        if (gSdl.window) {
            SDL_DestroyWindow(gSdl.window);
        }
        gSdl.renderer = nullptr;
        gSdl.window = nullptr;
    }

    void SetTitle(const char* title) override {
        if (gSdl.window) {
            SDL_SetWindowTitle(gSdl.window, PlatCp932ToUtf8(title).c_str());
        }
    }

    void Raise() override {
        if (!gSdl.window) {
            return;
        }
        SDL_RestoreWindow(gSdl.window);
        SDL_RaiseWindow(gSdl.window);
    }

    int IsMinimised() override {
        return gSdl.window && (SDL_GetWindowFlags(gSdl.window) & SDL_WINDOW_MINIMIZED) ? 1 : 0;
    }

    void SetMode(int fullScreen, int x, int y) override {
        CheckXConnection();
        if (!gSdl.window) {
            return;
        }
        gSdl.frameX = x;
        gSdl.frameY = y;
        if (fullScreen) {
            // A borderless window over the whole desktop; the full-screen
            // state on top of it lets a window manager hide its panels too.
            int w = kGameWidth, h = kGameHeight;
            DesktopSize(&w, &h);
            SDL_SetWindowBordered(gSdl.window, SDL_FALSE);
            SDL_SetWindowPosition(gSdl.window, 0, 0);
            SDL_SetWindowSize(gSdl.window, w, h);
            SDL_SetWindowFullscreen(gSdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_SetWindowFullscreen(gSdl.window, 0);
            SDL_SetWindowBordered(gSdl.window, SDL_TRUE);
            SDL_SetWindowSize(gSdl.window, kGameWidth, kGameHeight);
            PlaceFrame();
        }
        gSdl.fullScreen = fullScreen ? 1 : 0;
        gSdl.stale = 1;
    }

    void GetDesktop(int* width, int* height, int* bitsPerPixel) override {
        SDL_DisplayMode mode;
        if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
            *width = 1920;
            *height = 1080;
            *bitsPerPixel = 32;
            return;
        }
        *width = mode.w;
        *height = mode.h;
        // 32 for every four-byte format (a four-byte X8R8G8B8 desktop counts as 32).
        *bitsPerPixel =
            SDL_BYTESPERPIXEL(mode.format) == 4 ? 32 : int(SDL_BITSPERPIXEL(mode.format));
    }

    void PumpEvents() override {
        if (gSdl.video != 1) {
            return;
        }
        // The window system is asked at most once per kPumpIntervalNs. The
        // frame loop pumps right after a frame and again after its sleep;
        // with nothing pending a pump still costs several reads and polls of
        // the X connection and SDL's device checks (a third of the waiting
        // game's main thread). An event that comes meanwhile is taken by the
        // next pump, still before the next frame.
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        uint64_t at = uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
        if (pumped && at - lastPumpNs < kPumpIntervalNs) {
            return;
        }
        pumped = 1;
        lastPumpNs = at;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            Translate(e);
        }
    }

    void SetTextInput(int on) override {
        if (gSdl.video != 1) {
            return; // applied again when the window is made
        }
        if (on) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }

    int GetPointerPos(int32_t* x, int32_t* y) override {
        if (!gSdl.window) {
            return 0;
        }
        int px, py;
        if (SDL_GetMouseFocus() == gSdl.window) {
            // Over the window: where its motion events put the pointer. The
            // global position can be a value cached at the last click or
            // warp (an X server that sends no raw motion never refreshes
            // it), which would freeze the hover between clicks.
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            MapToGame(mx, my, &px, &py);
        } else {
            int gx = 0, gy = 0, wx = 0, wy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            SDL_GetWindowPosition(gSdl.window, &wx, &wy);
            MapToGame(gx - wx, gy - wy, &px, &py);
        }
        *x = px;
        *y = py;
        return 1;
    }

    void SetPointerPos(int32_t x, int32_t y) override {
        if (!gSdl.window) {
            return;
        }
        int wx, wy;
        MapToWindow(x, y, &wx, &wy);
        // The input side learns of the warp first, so the motion it causes is
        // not counted as the player's.
        PlatInputNoteWarp(wx, wy);
        SDL_WarpMouseInWindow(gSdl.window, wx, wy);
    }

    void ShowPointer(int show) override {
        if (gSdl.video == 1) {
            SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
        }
        pointerShown = show ? 1 : 0;
    }

    int IsPointerShown() override {
        if (gSdl.video == 1) {
            return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE ? 1 : 0;
        }
        return pointerShown;
    }

    static void Translate(const SDL_Event& e) {
        SdlFeedInputEvent(e); // keys, mouse and controller go to the input devices
        Uint32 id = gSdl.window ? SDL_GetWindowID(gSdl.window) : 0;
        switch (e.type) {
        case SDL_QUIT:
            // Closing the last window does not quit (hint above), so this is
            // the session or the host asking.
            PlatPostMessage(PMSG_END);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != id) {
                break;
            }
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                PlatPostMessage(PMSG_CLOSE);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                // A button held as the focus arrives: the focus came with a click.
                PlatReportActivation(SDL_GetGlobalMouseState(nullptr, nullptr) ? 2 : 1, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                PlatReportActivation(
                    0, (SDL_GetWindowFlags(gSdl.window) & SDL_WINDOW_MINIMIZED) ? 1 : 0);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                PlatReportActivation(0, 1);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                gSdl.stale = 1;
                PlatReportActivation(1, 0);
                break;
            case SDL_WINDOWEVENT_MOVED:
                if (!gSdl.fullScreen) {
                    int l, t;
                    GetBorders(&l, &t);
                    PlatPostMessage(PMSG_MOVE, e.window.data1 - l, e.window.data2 - t);
                }
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                gSdl.stale = 1;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                gSdl.stale = 1;
                PlatPostMessage(PMSG_PAINT);
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.windowID == id && !e.key.repeat && (e.key.keysym.mod & KMOD_ALT) &&
                (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) {
                PlatPostMessage(PMSG_COMMAND, int32_t(PLAT_CMD_TOGGLE_DISPLAY));
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            gSdl.stale = 1;
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.windowID == id) {
                int gx, gy;
                MapToGame(e.motion.x, e.motion.y, &gx, &gy);
                PlatPostMessage(PMSG_MOUSEMOVE, gx, gy);
            }
            break;
        default:
            break;
        }
    }
};

// The frame picture goes into a streaming texture of the picture's size; the
// picture is scaled into the window with its aspect kept (black bars). The
// texture is 0x00RRGGBB words, the 32-bit frame's own layout, so that frame
// goes up as it is; the other depths are converted first. A frame identical
// to the one on screen is neither converted, uploaded nor presented again.
struct SdlDisplay final : PlatDisplayImpl {
    PlatPixelFormat format{};
    std::vector<uint8_t> shown; // the rows of the picture on screen, packed
    std::vector<uint32_t> converted;

    int Is555() override {
        SDL_DisplayMode mode;
        if (EnsureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            return mode.format == SDL_PIXELFORMAT_RGB555 ? 1 : 0;
        }
        return 0;
    }
    int Open(int32_t width, int32_t height, const PlatPixelFormat& f) override {
        if (!EnsureRenderer()) {
            return 0;
        }
        DestroyTexture();
        gSdl.texture = SDL_CreateTexture(gSdl.renderer, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!gSdl.texture) {
            PlatPrintErr("tessivon: cannot make the frame texture: %s\n", SDL_GetError());
            return 0;
        }
        gSdl.textureWidth = width;
        gSdl.textureHeight = height;
        format = f;
        shown.assign(size_t(width) * size_t(f.bitsPerPixel / 8) * size_t(height), 0);
        converted.clear();
        gSdl.stale = 1;
        return 1;
    }
    void Close() override { DestroyTexture(); }
    // Copies the frame's rows from first to last (exclusive) that differ from
    // the picture on screen into shown; 1 when any did, with the band of rows
    // from the first to the last changed one (bottom exclusive) in *top and
    // *bottom. The caller vouches no row outside first to last changed.
    int TakeChangedRows(const uint8_t* pixels, int32_t pitch, int32_t first, int32_t last,
                        int32_t* top, int32_t* bottom) {
        size_t row = size_t(gSdl.textureWidth) * size_t(format.bitsPerPixel / 8);
        int changed = 0;
        last = last < gSdl.textureHeight ? last : gSdl.textureHeight;
        for (int32_t y = first < 0 ? 0 : first; y < last; ++y) {
            const uint8_t* from = pixels + size_t(y) * size_t(pitch);
            uint8_t* to = shown.data() + row * size_t(y);
            if (memcmp(to, from, row) != 0) {
                memcpy(to, from, row);
                if (!changed) {
                    *top = y;
                }
                *bottom = y + 1;
                changed = 1;
            }
        }
        return changed;
    }
    // With TESSIVON_TRACE_PRESENT set, the first present prints when it
    // happened on CLOCK_MONOTONIC, so that scripts/bench can time start-up.
    static void NoteFirstPresent() {
        static int noted;
        if (noted || !getenv("TESSIVON_TRACE_PRESENT")) {
            return;
        }
        noted = 1;
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        PlatPrintErr("tessivon: first frame presented at %lld.%09ld\n", (long long)t.tv_sec,
                     t.tv_nsec);
    }
    int Present(const uint8_t* pixels, int32_t pitch) override {
        return PresentRows(pixels, pitch, 0, gSdl.textureHeight);
    }
    // Only the rows the caller says may have changed are compared with the
    // picture on screen (an icon turn or a message's line: a few rows).
    int PresentRows(const uint8_t* pixels, int32_t pitch, int32_t first, int32_t last) override {
        if (!gSdl.texture || !gSdl.renderer) {
            return 0;
        }
        int32_t top = 0, bottom = 0;
        if (!TakeChangedRows(pixels, pitch, first, last, &top, &bottom) && !gSdl.stale) {
            return 1; // the window already shows this picture
        }
        if (gSdl.stale) {
            // The texture is filled whole again, and shown follows it.
            TakeChangedRows(pixels, pitch, 0, gSdl.textureHeight, &top, &bottom);
            top = 0;
            bottom = gSdl.textureHeight;
        }
        // Only the band of changed rows goes to the texture (an icon turn
        // changes a few rows, not the whole picture).
        const uint8_t* upload = pixels + size_t(top) * size_t(pitch);
        int uploadPitch = pitch;
        if (format.bitsPerPixel != 32) {
            converted.resize(size_t(gSdl.textureWidth) * size_t(gSdl.textureHeight));
            PlatConvertToXrgb(format, upload, pitch, gSdl.textureWidth, bottom - top,
                              converted.data(), gSdl.textureWidth * 4);
            upload = reinterpret_cast<const uint8_t*>(converted.data());
            uploadPitch = gSdl.textureWidth * 4;
        }
        // Until the picture is shown, the window counts as not showing it.
        gSdl.stale = 1;
        SDL_Rect band = {0, top, gSdl.textureWidth, bottom - top};
        if (SDL_UpdateTexture(gSdl.texture, &band, upload, uploadPitch) != 0) {
            return 0;
        }
        int ow = kGameWidth, oh = kGameHeight;
        if (SDL_GetRendererOutputSize(gSdl.renderer, &ow, &oh) != 0) {
            SDL_GetWindowSize(gSdl.window, &ow, &oh);
        }
        SDL_Rect place = PictureRect(ow, oh);
        // The bars beside a picture of another shape are black; a picture
        // that fills the window (opaque, as the texture has no alpha) covers
        // every pixel, and clearing first would be a whole pass for nothing.
        if (place.x != 0 || place.y != 0 || place.w != ow || place.h != oh) {
            SDL_SetRenderDrawColor(gSdl.renderer, 0, 0, 0, 255);
            SDL_RenderClear(gSdl.renderer);
        }
        if (SDL_RenderCopy(gSdl.renderer, gSdl.texture, nullptr, &place) != 0) {
            return 0;
        }
        SDL_RenderPresent(gSdl.renderer);
        gSdl.stale = 0;
        NoteFirstPresent();
        return 1;
    }
    // The window shows the picture presented last unless it was exposed or
    // resized since (stale): then the whole present runs.
    int PresentUnchanged(const uint8_t* pixels, int32_t pitch) override {
        if (gSdl.texture && gSdl.renderer && !gSdl.stale) {
            return 1;
        }
        return Present(pixels, pitch);
    }
    int Dump(const char*) override { return 0; }
};

// The box runs in a child process, so that a quit signal can close it
// (plat_sdl_box.cpp); only when no child can be started is it shown here,
// where nothing but a click ends it.
struct SdlDialog final : PlatDialogImpl {
    int Show(int hasOwner, const std::string& text, const std::string& caption,
             uint32_t type) override {
        CheckXConnection();
        if (!EnsureVideo()) {
            return PLAT_IDOK;
        }
        Uint32 flags =
            (type & 0xF0) == PLAT_MB_ICONHAND ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        SDL_Window* owner = hasOwner ? gSdl.window : nullptr;
        unsigned long ownerXid = 0;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (owner && SDL_GetWindowWMInfo(owner, &info) && info.subsystem == SDL_SYSWM_X11) {
            ownerXid = (unsigned long)info.info.x11.window;
        }
        std::string failure;
        if (!PlatRunBoxInChild(flags, caption, text, ownerXid, &failure)) {
            SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), owner);
        } else if (!failure.empty()) {
            // A box that failed as the display went away: the loss, noticed
            // now, is the one line said.
            CheckXConnection();
            if (gSdl.video != kVideoLost) {
                PlatPrintErr("tessivon: cannot show the message box: %s\n", failure.c_str());
            }
        }
        return PLAT_IDOK;
    }
};

} // namespace

PlatBackendSet PlatMakeSdlBackend() {
    PlatBackendSet set;
    set.clock = std::make_unique<SdlClock>();
    set.window = std::make_unique<SdlWindow>();
    set.dialog = std::make_unique<SdlDialog>();
    set.display = std::make_unique<SdlDisplay>();
    return set;
}
