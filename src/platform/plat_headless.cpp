// The headless backend: no window system, a virtual clock that moves only when
// the program sleeps, and events read from the file named by TESSIVON_INPUT.
// docs/headless.md gives the grammar of that file and every variable.
#include "platform/plat_backend.h"
#include "platform/plat_dialog.h"
#include "platform/plat_input.h"
#include "platform/plat_input_impl.h"
#include "platform/plat_sound_impl.h"
#include "platform/plat_text.h"
#include "platform/plat_stderr.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kDefaultClock = 10000000;
constexpr uint64_t kDefaultTime = 1767225600;
constexpr uint64_t kDefaultRunMs = 60000;
constexpr size_t kMaxInputBytes = 64u << 20;
constexpr uint64_t kMaxSignal = 64;

// TESSIVON_EXIT_SIGNAL: the signal the process sends itself as it exits
// (0: none), so that tests can deliver a signal after the run's files are
// written and its status decided, when no outside sender could time it.
volatile sig_atomic_t gExitSignal;

void SendExitSignal() {
    if (gExitSignal > 0) {
        kill(getpid(), int(gExitSignal));
    }
}

// TESSIVON_STORE_SIGNAL: the signal the process sends itself twice as soon
// as the run's end has put the settings store in place (0: none), so that
// tests can deliver an insisting user's signals in the moment after it.
int gStoreSignal;

struct VirtualClock {
    uint32_t start;                // TESSIVON_CLOCK
    int64_t calendarStart;         // TESSIVON_TIME
    std::atomic<uint64_t> elapsed; // virtual ms since start
};
VirtualClock gClock;

// Events of the input file: window events, the input devices' events (which
// change the device mirror), and dump.
enum HlKind {
    HL_ACTIVATE,
    HL_DEACTIVATE,
    HL_MINIMISE,
    HL_RESTORE,
    HL_CLOSE,
    HL_END,
    HL_KEYDOWN,
    HL_KEYUP,
    HL_MOVE,
    HL_BUTTONDOWN,
    HL_BUTTONUP,
    HL_WHEEL,
    HL_PADDOWN,
    HL_PADUP,
    HL_DUMP,
    HL_KIND_COUNT
};

struct HlEvent {
    uint64_t time;
    HlKind kind;
    int a, b;         // key code, x/y, button, notches, pad button
    std::string file; // dump
};

struct EventName {
    const char* name;
    HlKind kind;
};
const EventName kEventNames[] = {
    {"activate", HL_ACTIVATE}, {"deactivate", HL_DEACTIVATE}, {"minimise", HL_MINIMISE},
    {"minimize", HL_MINIMISE}, {"restore", HL_RESTORE},       {"close", HL_CLOSE},
    {"end", HL_END},           {"keydown", HL_KEYDOWN},       {"keyup", HL_KEYUP},
    {"move", HL_MOVE},         {"buttondown", HL_BUTTONDOWN}, {"buttonup", HL_BUTTONUP},
    {"wheel", HL_WHEEL},       {"paddown", HL_PADDOWN},       {"padup", HL_PADUP},
    {"dump", HL_DUMP},
};

// A signed decimal within [lo, hi].
bool ParseInt(const std::string& s, long lo, long hi, int* out) {
    if (s.empty() || s.size() > 12) {
        return false;
    }
    char* end = nullptr;
    long v = strtol(s.c_str(), &end, 10);
    if (*end || v < lo || v > hi || !(isdigit((unsigned char)s.back()))) {
        return false;
    }
    *out = int(v);
    return true;
}

bool ParseTime(const std::string& s, uint64_t* out) {
    if (s.empty() || s.size() > 15) {
        return false;
    }
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + unsigned(c - '0');
    }
    *out = v;
    return true;
}

int ButtonCode(const std::string& s) {
    if (s == "left") {
        return 0;
    }
    if (s == "right") {
        return 1;
    }
    if (s == "middle") {
        return 2;
    }
    return -1;
}

// Pad buttons 1..32; the directions as 33..36 (up, down, left, right).
int PadCode(const std::string& s) {
    static const char* dirs[] = {"up", "down", "left", "right"};
    for (int i = 0; i < 4; ++i) {
        if (s == dirs[i]) {
            return 33 + i;
        }
    }
    int n;
    if (ParseInt(s, 1, 32, &n) && s[0] != '+' && s[0] != '-') {
        return n;
    }
    return -1;
}

// One line: 1 an event, 0 nothing (blank or comment), -1 malformed (*err says why).
int ParseLine(const std::string& line, HlEvent* ev, std::string* err) {
    std::vector<std::string> tok;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        if (i >= line.size() || line[i] == '#') {
            break;
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') {
            ++j;
        }
        tok.push_back(line.substr(i, j - i));
        i = j;
    }
    if (tok.empty()) {
        return 0;
    }
    if (!ParseTime(tok[0], &ev->time)) {
        *err = "\"" + tok[0] + "\" is not a time in milliseconds";
        return -1;
    }
    if (tok.size() < 2) {
        *err = "no event after the time";
        return -1;
    }
    const EventName* name = nullptr;
    for (const EventName& e : kEventNames) {
        if (tok[1] == e.name) {
            name = &e;
        }
    }
    if (!name) {
        *err = "unknown event \"" + tok[1] + "\"";
        return -1;
    }
    ev->kind = name->kind;
    ev->a = ev->b = 0;
    ev->file.clear();
    size_t want = 0;
    switch (ev->kind) {
    case HL_KEYDOWN:
    case HL_KEYUP:
    case HL_BUTTONDOWN:
    case HL_BUTTONUP:
    case HL_WHEEL:
    case HL_PADDOWN:
    case HL_PADUP:
    case HL_DUMP:
        want = 1;
        break;
    case HL_MOVE:
        want = 2;
        break;
    default:
        break;
    }
    if (tok.size() - 2 != want) {
        *err = "\"" + tok[1] + "\" takes " + std::to_string(want) + " argument" +
               (want == 1 ? "" : "s");
        return -1;
    }
    bool ok = true;
    switch (ev->kind) {
    case HL_KEYDOWN:
    case HL_KEYUP:
        ev->a = PlatHeadlessKeyCode(tok[2]);
        ok = ev->a >= 0;
        break;
    case HL_BUTTONDOWN:
    case HL_BUTTONUP:
        ev->a = ButtonCode(tok[2]);
        ok = ev->a >= 0;
        break;
    case HL_PADDOWN:
    case HL_PADUP:
        ev->a = PadCode(tok[2]);
        ok = ev->a >= 0;
        break;
    case HL_WHEEL:
        ok = ParseInt(tok[2], -1000, 1000, &ev->a) && ev->a != 0;
        break;
    case HL_MOVE:
        ok = ParseInt(tok[2], -100000, 100000, &ev->a) && ParseInt(tok[3], -100000, 100000, &ev->b);
        break;
    case HL_DUMP:
        ev->file = tok[2];
        break;
    default:
        break;
    }
    if (!ok) {
        *err = "bad argument for \"" + tok[1] + "\"";
        return -1;
    }
    return 1;
}

// The events of an input file's text, sorted by time; a line that does not
// parse is reported (as line n of name) and skipped.
std::vector<HlEvent> ParseInputText(const std::string& data, const char* name);

std::vector<HlEvent> LoadInput(const char* path) {
    std::vector<HlEvent> events;
    FILE* f = fopen(path, "rb");
    if (!f) {
        PlatPrintErr("tessivon: TESSIVON_INPUT: cannot open %s; no input events\n", path);
        return events;
    }
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && data.size() <= kMaxInputBytes) {
        data.append(buf, n);
    }
    fclose(f);
    if (data.size() > kMaxInputBytes) {
        PlatPrintErr("tessivon: TESSIVON_INPUT: %s is larger than %zu bytes; no input events\n",
                     path, kMaxInputBytes);
        return events;
    }
    return ParseInputText(data, path);
}

std::vector<HlEvent> ParseInputText(const std::string& data, const char* name) {
    std::vector<HlEvent> events;
    size_t pos = 0;
    for (int lineNo = 1; pos < data.size(); ++lineNo) {
        size_t eol = data.find('\n', pos);
        if (eol == std::string::npos) {
            eol = data.size();
        }
        std::string line = data.substr(pos, eol - pos);
        pos = eol + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        HlEvent ev;
        std::string err;
        int r = ParseLine(line, &ev, &err);
        if (r < 0) {
            PlatPrintErr("tessivon: %s:%d: %s; line skipped\n", name, lineNo, err.c_str());
            continue;
        }
        if (r == 0) {
            continue;
        }
        events.push_back(ev);
    }
    // Events at the same time keep their order in the file.
    std::stable_sort(events.begin(), events.end(),
                     [](const HlEvent& x, const HlEvent& y) { return x.time < y.time; });
    return events;
}

int dumpable; // a picture was presented since the backend started
int depth555; // TESSIVON_DEPTH=15
// The dump lines of the input file not delivered yet; -1 without an input
// file (every present is kept for a dump).
int64_t dumpsLeft = -1;

struct HeadlessWindow;
HeadlessWindow* gHeadlessWindow; // the backend's window, while it exists
void DeliverEventsDue(uint64_t upTo);

struct HeadlessClock final : PlatClockImpl {
    uint32_t GetTime() override { return uint32_t(gClock.start + gClock.elapsed.load()); }
    // Mixes the sound of the time slept and runs the streams' passes due.
    // The input ticker ticks at its due times on the way, each after the
    // input events due by then, so input is sampled the same way every run.
    void Sleep(uint32_t ms) override {
        const uint64_t target = gClock.elapsed.load() + ms;
        uint64_t due;
        while (PlatHeadlessTickDue(&due) && due <= target) {
            uint64_t now = gClock.elapsed.load();
            if (due > now) {
                PlatHeadlessSleep(gClock.elapsed, uint32_t(due - now));
            }
            DeliverEventsDue(due);
            PlatRunHeadlessTick();
        }
        PlatHeadlessSleep(gClock.elapsed, uint32_t(target - gClock.elapsed.load()));
    }
    int64_t GetCalendarTime() override {
        return gClock.calendarStart + int64_t(gClock.elapsed.load() / 1000);
    }
    // UTC: a test shows the same date on every machine.
    void ToLocalTime(int64_t seconds, PlatDateTime* out) override {
        time_t t = time_t(seconds);
        struct tm tm;
        if (gmtime_r(&t, &tm) == nullptr) {
            return;
        }
        *out = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
};

struct HeadlessWindow final : PlatWindowImpl {
    std::vector<HlEvent> events;
    size_t next = 0;
    uint64_t runMs = kDefaultRunMs;
    int endPosted = 0;
    int depth = 32;
    int is555 = 0;
    int exists = 0;
    int minimised = 0;
    int fullScreen = 0;
    std::string title; // UTF-8
    // The pointer in game coordinates: where the last move line or the game
    // put it (the game's moves are no motion).
    int32_t pointerAtX = 0, pointerAtY = 0;
    int pointerVisible = 1;

    HeadlessWindow() {
        runMs = PlatEnvNumber("TESSIVON_RUN_MS", kDefaultRunMs, UINT64_MAX / 2);
        uint64_t d = PlatEnvNumber("TESSIVON_DEPTH", 32, 32);
        if (d == 8 || d == 15 || d == 16 || d == 24 || d == 32) {
            // A 15-bit (5-5-5) desktop counts as 16 bits per pixel, as a
            // desktop of that kind reports its depth; the display then uses 5-5-5.
            depth = d == 15 ? 16 : int(d);
            is555 = d == 15;
            depth555 = is555;
        } else {
            PlatPrintErr("tessivon: TESSIVON_DEPTH must be 8, 15, 16, 24 or 32; using 32\n");
        }
        const char* input = getenv("TESSIVON_INPUT");
        if (input && *input) {
            events = LoadInput(input);
            dumpsLeft = std::count_if(events.begin(), events.end(),
                                      [](const HlEvent& e) { return e.kind == HL_DUMP; });
        }
        gHeadlessWindow = this;
    }
    ~HeadlessWindow() override {
        if (gHeadlessWindow == this) {
            gHeadlessWindow = nullptr;
        }
    }

    int Create(const PlatWindowDesc& desc) override {
        exists = 1;
        minimised = 0;
        fullScreen = desc.fullScreen ? 1 : 0;
        title = PlatCp932ToUtf8(desc.title ? desc.title : "");
        return 1;
    }
    void Show() override {}
    void Close() override { exists = 0; }
    void SetTitle(const char* t) override { title = PlatCp932ToUtf8(t); }
    void Raise() override {
        minimised = 0;
        PlatReportActivation(1, 0);
    }
    int IsMinimised() override { return minimised; }
    void SetMode(int full, int, int) override { fullScreen = full ? 1 : 0; }
    void GetDesktop(int* width, int* height, int* bitsPerPixel) override {
        *width = 1920;
        *height = 1080;
        *bitsPerPixel = depth;
    }
    void SetTextInput(int) override {}
    int GetPointerPos(int32_t* x, int32_t* y) override {
        *x = pointerAtX;
        *y = pointerAtY;
        return 1;
    }
    void SetPointerPos(int32_t x, int32_t y) override {
        pointerAtX = x;
        pointerAtY = y;
    }
    void ShowPointer(int show) override { pointerVisible = show ? 1 : 0; }
    int IsPointerShown() override { return pointerVisible; }

    // Delivers the events due by upTo (virtual ms since start), in order.
    void DeliverDue(uint64_t upTo) {
        for (; next < events.size() && events[next].time <= upTo; ++next) {
            Deliver(events[next]);
        }
    }

    void PumpEvents() override {
        uint64_t now = gClock.elapsed.load();
        DeliverDue(now);
        if (!endPosted && now >= runMs) {
            endPosted = 1;
            PlatPostMessage(PMSG_END);
        }
    }

    void Deliver(const HlEvent& ev) {
        switch (ev.kind) {
        case HL_ACTIVATE:
        case HL_RESTORE:
            minimised = 0;
            PlatReportActivation(1, 0);
            break;
        case HL_DEACTIVATE:
            minimised = 0;
            PlatReportActivation(0, 0);
            break;
        case HL_MINIMISE:
            minimised = 1;
            PlatReportActivation(0, 1);
            break;
        case HL_CLOSE:
            PlatPostMessage(PMSG_CLOSE);
            break;
        case HL_END:
            PlatPostMessage(PMSG_END);
            break;
        case HL_DUMP:
            if (dumpsLeft > 0) {
                --dumpsLeft;
            }
            if (!PlatDumpDisplay(ev.file.c_str())) {
                PlatPrintErr("tessivon: dump %s: %s\n", ev.file.c_str(),
                             dumpable ? "cannot write the file" : "nothing presented yet");
            }
            break;
        case HL_KEYDOWN:
        case HL_KEYUP:
            PlatHeadlessKeyEvent(ev.a, ev.kind == HL_KEYDOWN);
            break;
        case HL_MOVE: {
            // The pointer goes where the line says; the step is the relative
            // motion (computed wide: the pointer may have been put anywhere).
            int64_t dx = int64_t(ev.a) - pointerAtX;
            int64_t dy = int64_t(ev.b) - pointerAtY;
            pointerAtX = ev.a;
            pointerAtY = ev.b;
            PlatMirrorMotion(ClampToInt32(dx), ClampToInt32(dy));
            // Like a motion over the sdl window: the window hears of the
            // move (and takes the cursor back when it is over the game).
            PlatPostMessage(PMSG_MOUSEMOVE, ev.a, ev.b);
            break;
        }
        case HL_BUTTONDOWN:
        case HL_BUTTONUP:
            PlatMirrorButton(ev.a, ev.kind == HL_BUTTONDOWN);
            break;
        case HL_WHEEL:
            PlatMirrorWheel(ev.a * PLAT_WHEEL_NOTCH);
            break;
        case HL_PADDOWN:
        case HL_PADUP:
            PlatHeadlessPadEvent(ev.a, ev.kind == HL_PADDOWN);
            break;
        default:
            break;
        }
    }

    static int32_t ClampToInt32(int64_t v) {
        return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int32_t(v));
    }
};

void DeliverEventsDue(uint64_t upTo) {
    if (gHeadlessWindow) {
        gHeadlessWindow->DeliverDue(upTo);
    }
}

} // namespace

void PlatHeadlessSetInput(const std::string& text) {
    if (!gHeadlessWindow) {
        return;
    }
    std::vector<HlEvent> events = ParseInputText(text, "input schedule");
    const uint64_t now = gClock.elapsed.load();
    for (HlEvent& e : events) {
        e.time += now;
    }
    gHeadlessWindow->events = std::move(events);
    gHeadlessWindow->next = 0;
}

namespace {

// The display keeps the last presented picture as it was handed over, in the
// display's own format; only a dump converts it.
struct HeadlessDisplay final : PlatDisplayImpl {
    int32_t width = 0, height = 0;
    PlatPixelFormat format{};
    std::vector<uint8_t> shown; // the rows of the last present, packed; empty before
    int32_t shownWidth = 0, shownHeight = 0;
    PlatPixelFormat shownFormat{};

    int Is555() override { return depth555; }
    int Open(int32_t w, int32_t h, const PlatPixelFormat& f) override {
        width = w;
        height = h;
        format = f;
        return 1;
    }
    void Close() override {}
    int Present(const uint8_t* pixels, int32_t pitch) override {
        dumpable = 1;
        if (dumpsLeft == 0) {
            shown.clear(); // the input file asks for no more dumps: nothing to keep
            return 1;
        }
        KeepRows(pixels, pitch, 0, height);
        shownWidth = width;
        shownHeight = height;
        shownFormat = format;
        return 1;
    }
    // The kept picture is the one presented last, unless the display was
    // opened again at another size or format since.
    int KeepsShown() const {
        return !shown.empty() && shownWidth == width && shownHeight == height &&
               shownFormat.bitsPerPixel == format.bitsPerPixel &&
               shownFormat.redMask == format.redMask;
    }
    int PresentUnchanged(const uint8_t* pixels, int32_t pitch) override {
        if (!KeepsShown()) {
            return Present(pixels, pitch);
        }
        dumpable = 1;
        return 1;
    }
    // Only the rows that changed are copied into the kept picture.
    int PresentRows(const uint8_t* pixels, int32_t pitch, int32_t top, int32_t bottom) override {
        if (!KeepsShown() || dumpsLeft == 0) {
            return Present(pixels, pitch);
        }
        dumpable = 1;
        KeepRows(pixels, pitch, top, bottom);
        return 1;
    }
    // Copies rows top to bottom of the picture into the kept one.
    void KeepRows(const uint8_t* pixels, int32_t pitch, int32_t top, int32_t bottom) {
        size_t row = size_t(width) * size_t(format.bitsPerPixel / 8);
        shown.resize(row * size_t(height));
        for (int32_t y = top; y < bottom; ++y) {
            memcpy(shown.data() + row * size_t(y), pixels + size_t(y) * size_t(pitch), row);
        }
    }
    int Dump(const char* path) override {
        if (shown.empty()) {
            return 0;
        }
        size_t count = size_t(shownWidth) * size_t(shownHeight);
        std::vector<uint32_t> xrgb(count);
        int32_t row = shownWidth * (shownFormat.bitsPerPixel / 8);
        PlatConvertToXrgb(shownFormat, shown.data(), row, shownWidth, shownHeight, xrgb.data(),
                          shownWidth * 4);
        std::vector<uint8_t> rgb(count * 3);
        for (size_t i = 0; i < count; ++i) {
            rgb[3 * i] = uint8_t(xrgb[i] >> 16);
            rgb[3 * i + 1] = uint8_t(xrgb[i] >> 8);
            rgb[3 * i + 2] = uint8_t(xrgb[i]);
        }
        return PlatWritePng(path, rgb.data(), shownWidth, shownHeight);
    }
};

struct HeadlessDialog final : PlatDialogImpl {
    int Show(int, const std::string&, const std::string&, uint32_t) override { return PLAT_IDOK; }
};

} // namespace

void PlatSendStoreSignal() {
    if (gStoreSignal > 0 && PlatGetBackend() == PLAT_BACKEND_HEADLESS) {
        kill(getpid(), gStoreSignal);
        kill(getpid(), gStoreSignal);
    }
}

uint64_t PlatHeadlessElapsed() {
    return gClock.elapsed.load();
}

PlatBackendSet PlatMakeHeadlessBackend() {
    gClock.start = uint32_t(PlatEnvNumber("TESSIVON_CLOCK", kDefaultClock, UINT32_MAX));
    gClock.calendarStart = int64_t(PlatEnvNumber("TESSIVON_TIME", kDefaultTime, INT64_MAX / 2));
    static const int exitHookSet = atexit(SendExitSignal) == 0;
    (void)exitHookSet;
    gExitSignal = sig_atomic_t(PlatEnvNumber("TESSIVON_EXIT_SIGNAL", 0, kMaxSignal));
    gStoreSignal = int(PlatEnvNumber("TESSIVON_STORE_SIGNAL", 0, kMaxSignal));
    gClock.elapsed.store(0);
    dumpable = 0;
    depth555 = 0;
    dumpsLeft = -1;
    PlatMirrorPadPresent(1); // the run's one controller, plugged from the start
    PlatBackendSet set;
    set.clock = std::make_unique<HeadlessClock>();
    set.window = std::make_unique<HeadlessWindow>();
    set.dialog = std::make_unique<HeadlessDialog>();
    set.display = std::make_unique<HeadlessDisplay>();
    return set;
}
