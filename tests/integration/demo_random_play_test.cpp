// The demo played at random: a generator seeded by a number writes an input
// file of random clicks (anywhere, and on the game's controls: the choice
// rows, the message window's buttons, the popup menu, the yes/no buttons,
// the save/load, settings and backlog screens, the doors), the keys the game
// reads and a few it ignores, held skip keys, the wheel, the controller,
// losing the focus, minimising, Alt+Enter and close requests answered no
// (yes only near the end), over minutes of virtual time. The run must end
// without a sanitizer report or an error box; then a second run of the game
// on the same folder loads every save the first one wrote and plays on from
// it.
//
// A failure names its seed; TESSIVON_PLAY_SEED=<n> replays that seed alone
// (the test ReplaysTheSeedOfTheEnvironment; TESSIVON_PLAY_MS=<ms> plays it
// longer), and TESSIVON_PLAY_KEEP=<dir> keeps each run's folder (input file,
// standard error, saves) there.
#include "demo_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "base/cfg.h"
#include "base/consts.h"
#include "base/errtext.h"
#include "game/autosave.h"
#include "game/frame.h"
#include "game/game.h"
#include "game/savegame.h"
#include "game/timers.h"
#include "gfx/display.h"
#include "input/cursor.h"
#include "input/input.h"
#include "kit/demo_art.h"
#include "platform/plat.h"
#include "platform/plat_clock.h"
#include "platform/plat_window.h"
#include "script/script.h"
#include "shell/dispatch.h"
#include "shell/shell.h"
#include "shell/wnd.h"
#include "input/input_blocks.h"
#include "shell/shell_blocks.h"

namespace {

using namespace demorun;

// The seeds of the ordinary suite: one for each desktop depth, both
// right-button modes, effects skipped or not, in the window and full screen;
// each plays past the choice and saves a few times.
constexpr uint32_t kSeeds[] = {5, 14, 19, 24};
// Virtual time of a play: two minutes, room for the whole story, the title
// and a second start (in the sanitizer build a run takes about ten times as
// long as in the plain one).
constexpr uint32_t kPlayMs = 120000;
// Frames the second run plays on from each save it loads.
constexpr int kFramesAfterLoad = 200;

// The points worth clicking: the middle of every word of the demo's
// interface sheets where it lies on the screen (each button, tab, menu item
// and settings value carries one), the choice rows, the doors and the
// title's rows.
std::vector<std::pair<int32_t, int32_t>> ControlPoints() {
    std::vector<std::pair<int32_t, int32_t>> points;
    kit::Bytes bytes;
    kit::DemoArtSpec spec;
    std::string error;
    EXPECT_EQ(
        kit::ReadFileBytes(std::string(TESSIVON_SOURCE_DIR) + "/demo/art/interface.txt", &bytes),
        1);
    EXPECT_EQ(kit::ParseDemoArtSpec(std::string(bytes.begin(), bytes.end()), &spec, &error), 1)
        << error;
    for (const kit::DemoArtText& word : kit::DemoArtTexts(spec)) {
        std::pair<int32_t, int32_t> centre = {word.x + word.w / 2, word.y + word.h / 2};
        if (std::find(points.begin(), points.end(), centre) == points.end()) {
            points.push_back(centre);
        }
    }
    for (int32_t r = 0; r < 4; r++) {
        points.push_back({kRowCentreX, RowCentreY(r)});
    }
    for (int door = 1; door <= 2; door++) {
        points.push_back({DoorCentreX(door), kDoorCentreY});
    }
    return points;
}

// The keys the game reads (its key map, keypad Enter), and two it does not.
const char* const kKeys[] = {
    "up",       "down", "left",   "right",  "return",   "kpenter", "space", "control",
    "rcontrol", "tab",  "escape", "f1",     "f2",       "f3",      "f4",    "kp0",
    "kp1",      "kp2",  "kp3",    "kp4",    "kp5",      "kp6",     "kp7",   "kp8",
    "kp9",      "home", "end",    "pageup", "pagedown", "shift",   "a"};
const char* const kSkipKeys[] = {"control", "rcontrol", "kp5"};
const char* const kButtons[] = {"left", "right", "middle"};
const char* const kPadDirs[] = {"up", "down", "left", "right"};

// The input file of a random play of playMs virtual ms.
class PlayGenerator {
  public:
    explicit PlayGenerator(uint32_t seed) : rng_(seed), points_(ControlPoints()) {}

    Input Make(uint32_t playMs) {
        Input in;
        // The opening runs by itself; the player starts a little into it.
        uint32_t t = 300 + Below(2000);
        while (t < playMs - 2000) {
            t = Event(in, t, playMs);
            // Bursts of quick input and pauses that let the game go on.
            t += Chance(70) ? 40 + Below(400) : 400 + Below(2500);
        }
        return in;
    }

  private:
    uint32_t Below(uint32_t n) { return rng_() % n; }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    template <typename T, size_t N> const T& Pick(const T (&items)[N]) { return items[Below(N)]; }
    std::string At(int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); }
    std::pair<int32_t, int32_t> Point() {
        if (Chance(55)) {
            auto [x, y] = points_[Below(uint32_t(points_.size()))];
            // Not always dead centre.
            return {x + int32_t(Below(9)) - 4, y + int32_t(Below(9)) - 4};
        }
        return {int32_t(Below(800)), int32_t(Below(600))};
    }
    // A press and release of a mouse button at (x, y), the pointer moved there first.
    void Click(Input& in, uint32_t t, const std::string& button) {
        auto [x, y] = Point();
        in.Line(t, "move " + At(x, y));
        in.Line(t + 30, "buttondown " + button);
        in.Line(t + 60 + Below(3) * 20, "buttonup " + button);
    }
    // One event, or a pair (pressed and let go, away and back); returns the
    // time after it.
    uint32_t Event(Input& in, uint32_t t, uint32_t playMs) {
        // Bursts hold the devices' events only: a close request that meets a
        // minimise of the same burst would quit at once, without its question.
        uint32_t kind = depth_ == 0 ? Below(112) : Below(85);
        if (kind >= 100) {
            // What a player mostly does: the story moved on by a click where
            // nothing else is, or by Enter.
            if (Chance(50)) {
                in.Line(t, "move " + At(kFreeX, kFreeY));
                in.Line(t + 30, "buttondown left");
                in.Line(t + 60, "buttonup left");
            } else {
                in.Key(t, "return");
            }
            return t + 90;
        }
        if (kind < 30) {
            Click(in, t, "left");
            return t + 120;
        }
        if (kind < 36) {
            Click(in, t, "right");
            return t + 120;
        }
        if (kind < 38) {
            Click(in, t, "middle");
            return t + 120;
        }
        if (kind < 44) {
            auto [x, y] = Chance(90) ? Point() : std::pair<int32_t, int32_t>{-50, 700};
            in.Line(t, "move " + At(x, y));
            return t;
        }
        if (kind < 66) {
            in.Key(t, Pick(kKeys));
            return t + 30;
        }
        if (kind < 69) {
            // A skip key held for a while.
            const char* key = Pick(kSkipKeys);
            uint32_t hold = 100 + Below(1500);
            in.Line(t, std::string("keydown ") + key);
            in.Line(t + hold, std::string("keyup ") + key);
            return t + hold;
        }
        if (kind < 75) {
            int notches = 1 + int(Below(3));
            in.Line(t, "wheel " + std::to_string(Chance(50) ? notches : -notches));
            return t;
        }
        if (kind < 85) {
            // The controller: its first ten buttons, one it does not read,
            // the d-pad.
            uint32_t b = Below(15);
            std::string pad = b < 11 ? std::to_string(b + 1) : kPadDirs[b - 11];
            uint32_t hold = 30 + Below(4) * 60;
            in.Line(t, "paddown " + pad);
            in.Line(t + hold, "padup " + pad);
            return t + hold;
        }
        if (kind < 87) {
            // Away and back: the focus lost, or the window minimised.
            uint32_t away = 100 + Below(3000);
            bool minimise = Chance(40);
            in.Line(t, minimise ? "minimise" : "deactivate");
            in.Line(t + away, minimise ? "restore" : "activate");
            return t + away;
        }
        if (kind < 89) {
            in.AltEnter(t);
            return t + 300;
        }
        if (kind < 92) {
            // A close request; the question is answered no by a click or the
            // keys, and yes only near the end of the play.
            in.Line(t, "close");
            uint32_t at = t + 600 + Below(600);
            bool yes = t > playMs * 9 / 10 && Chance(50);
            if (Chance(50)) {
                int32_t x, y, w, h;
                kit::DemoYesnoButtonRect(yes ? 0 : 1, &x, &y, &w, &h);
                x += w / 2, y += h / 2;
                in.Line(at, "move " + At(x, y));
                in.Line(at + 30, "buttondown left");
                in.Line(at + 60, "buttonup left");
            } else {
                in.Key(at, yes ? "left" : "right");
                if (!yes) {
                    in.Key(at + 60, "right");
                }
                in.Key(at + 120, "return");
            }
            return at + 200;
        }
        if (kind < 96 && depth_ == 0) {
            // A burst: several clicks, keys, moves, wheel and pad events
            // within a few milliseconds, most of them inside one sample of
            // the devices.
            depth_++;
            uint32_t end = t;
            for (uint32_t i = 0, n = 3 + Below(6); i < n; i++) {
                end = std::max(end, Event(in, t + Below(20), playMs));
            }
            depth_--;
            return end;
        }
        // A mouse button pressed and a button let go later, not always the
        // same one: a button may stay held over what follows.
        in.Line(t, std::string("buttondown ") + Pick(kButtons));
        in.Line(t + 200 + Below(600), std::string("buttonup ") + Pick(kButtons));
        return t;
    }

    std::mt19937 rng_;
    std::vector<std::pair<int32_t, int32_t>> points_;
    int depth_ = 0; // bursts are not nested
};

// The game saves of a run's folder: (slot, auto) of every save file.
std::vector<std::pair<int32_t, int32_t>> ListSaves(const std::string& saveDir) {
    std::vector<std::pair<int32_t, int32_t>> saves;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(saveDir, ec)) {
        std::string name = e.path().filename().string();
        int slot = 0;
        char rest = 0;
        if (sscanf(name.c_str(), "asave%1d%c", &slot, &rest) == 1 && name.size() == 6) {
            saves.push_back({slot, 1});
        } else if (sscanf(name.c_str(), "save%2d%c", &slot, &rest) == 1 && name.size() == 6 &&
                   slot != 0) { // save00 is the system file
            saves.push_back({slot, 0});
        }
    }
    std::sort(saves.begin(), saves.end());
    return saves;
}

// The second run, in a child process (the game's state is the process's):
// the game started on the folder as the program starts it, then each save
// loaded and played on for a while. Writes one line per save that failed to
// report and exits 0 when every save loaded.
[[noreturn]] void LoadEverySave(const std::string& dir,
                                const std::vector<std::pair<int32_t, int32_t>>& saves,
                                const std::string& report) {
    FILE* out = fopen(report.c_str(), "w");
    if (out == nullptr) {
        _exit(2);
    }
    auto fail = [out](const std::string& what) {
        fprintf(out, "%s\n", what.c_str());
        fclose(out);
        _exit(1);
    };
    setenv("TESSIVON_PLATFORM", "headless", 1);
    setenv("TESSIVON_REGISTRY", (dir + "/store.reg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("TESSIVON_RUN_MS", "999999999", 1);
    unsetenv("TESSIVON_INPUT");
    unsetenv("TESSIVON_AUDIO");
    if (chdir(dir.c_str()) != 0 || PlatInit() != 1) {
        fail("the platform did not start");
    }
    ResetShellState();
    gShell.instance = 1;
    WndHandle window = WND_NONE;
    if (!LoadCfg(CFG_MAKER, CFG_PRODUCT) || !RegisterWndClass() || !CreateMainWnd(&window)) {
        fail("no settings or window");
    }
    PlatShowWindow();
    SetCfgDisplayToggle(ToggleDisplayMode);
    if (InitDirectX(gShell.instance, window) != 0 || !InitGame(window, "START")) {
        fail("the game did not start");
    }
    ClearMouseInput();
    StartInputTimer();
    int failures = 0;
    for (auto [slot, isAuto] : saves) {
        std::string name = (isAuto ? "asave" : "save") + std::to_string(slot);
        if (!LoadGame(slot, isAuto)) {
            fprintf(out, "%s does not load\n", name.c_str());
            failures++;
            continue;
        }
        // Played on as the program's frame loop plays; a request to end the
        // program (the story's end reached from the save) ends it.
        uint32_t previous = PlatGetTime();
        for (int f = 0; f < kFramesAfterLoad && !IsQuitConfirmed(); f++) {
            uint32_t now = PlatGetTime();
            ReadInputState(&gKeyMap, &gKeyInput, &gMouseInput, &gPadInput, gCursor.owned);
            DispatchInput(&gKeyInput, &gMouseInput, &gPadInput, now, window);
            UpdateTimers(window, now);
            RunScript(window, gInputMode, now);
            UpdateFrame(now - previous, gInputMode, now);
            DrawGameCursor(window);
            PresentFrame(window);
            RunAutoSave();
            previous = now;
            PlatMsg msg;
            while (PlatPeekMessage(&msg)) {
            }
            PlatSleep(FRAME_MS);
        }
        ResetQuitState();
    }
    fclose(out);
    _exit(failures == 0 ? 0 : 1);
}

class DemoRandomPlay : public DemoRun {
  protected:
    void Play(uint32_t seed, int n, uint32_t playMs = kPlayMs) {
        SCOPED_TRACE("seed " + std::to_string(seed) +
                     " (replay: TESSIVON_PLAY_SEED=" + std::to_string(seed) +
                     " test_integration --gtest_filter='*ReplaysTheSeedOfTheEnvironment')");
        std::string dir = RunDir(n);
        std::filesystem::create_directories(dir);
        // The settings: the controller read, sound on; by seed the right
        // button's two modes (popup menu or hiding the window), effects
        // skipped or not, and a start in the window or full screen.
        kit::RegSection section;
        kit::SetInstallValues(section, 2, dir + "/game", dir + "/game");
        ASSERT_EQ(kit::SetSettingNumbers(section, "MsgPos", {kWndX, kWndY}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "EnableJoyPad", {1}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "Volume", {1000, 1000, 1000, 1000}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "RButtonMode", {int32_t(seed % 2)}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "EffectSkip", {int32_t(seed / 2 % 2)}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "DisplayMode", {int32_t(seed / 4 % 2)}), 1);
        ASSERT_EQ(kit::WriteRegFile(dir + "/store.reg", section), 1);

        // The desktop's depth by seed too: the display's 32-, 16- (5-6-5 and
        // 5-5-5) and 24-bit formats.
        static const int kDepths[] = {32, 16, 24, 15};
        Input input = PlayGenerator(seed).Make(playMs);
        int status = Run(n, input, playMs, kDepths[seed % 4]);
        Keep(seed, n);
        EXPECT_EQ(status, 0) << err_;
        for (const char* bad : {"messagebox:", "Sanitizer", "runtime error", "line skipped"}) {
            EXPECT_EQ(err_.find(bad), std::string::npos) << bad << " in\n" << err_;
        }

        // The second run loads every save the first one wrote.
        std::vector<std::pair<int32_t, int32_t>> saves = ListSaves(dir + "/game/savedata");
        std::string report = dir + "/loads.txt";
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            LoadEverySave(dir, saves, report);
        }
        int loadStatus = 0;
        ASSERT_EQ(waitpid(child, &loadStatus, 0), child);
        EXPECT_TRUE(WIFEXITED(loadStatus) && WEXITSTATUS(loadStatus) == 0)
            << "of " << saves.size() << " saves:\n"
            << ReadText(report);
        if (!HasFailure()) {
            printf("seed %u: %zu saves, each loaded back\n", seed, saves.size());
        }
    }
    // TESSIVON_PLAY_KEEP: a copy of the run's folder, to look at or replay by hand.
    void Keep(uint32_t seed, int n) {
        const char* keep = getenv("TESSIVON_PLAY_KEEP");
        if (keep == nullptr || *keep == '\0') {
            return;
        }
        std::error_code ec;
        std::string to = std::string(keep) + "/seed" + std::to_string(seed);
        std::filesystem::create_directories(to, ec);
        std::filesystem::copy(RunDir(n), to,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              ec);
    }
};

class DemoRandomPlaySeed : public DemoRandomPlay, public testing::WithParamInterface<uint32_t> {};

TEST_P(DemoRandomPlaySeed, EndsWithoutAFaultAndEverySaveLoadsBack) {
    Play(GetParam(), 1);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DemoRandomPlaySeed, testing::ValuesIn(kSeeds));

TEST_F(DemoRandomPlay, ReplaysTheSeedOfTheEnvironment) {
    const char* seed = getenv("TESSIVON_PLAY_SEED");
    if (seed == nullptr || *seed == '\0') {
        GTEST_SKIP() << "TESSIVON_PLAY_SEED is not set";
    }
    const char* ms = getenv("TESSIVON_PLAY_MS");
    uint32_t playMs = ms != nullptr && *ms != '\0' ? uint32_t(strtoul(ms, nullptr, 10)) : kPlayMs;
    Play(uint32_t(strtoul(seed, nullptr, 10)), 1, std::max(playMs, 10000u));
}

// The same seed gives the same input file: a failing seed replays exactly.
TEST(DemoRandomPlayGenerator, TheSameSeedGivesTheSameInputAndOthersDiffer) {
    std::string one = PlayGenerator(7).Make(kPlayMs).text;
    EXPECT_EQ(PlayGenerator(7).Make(kPlayMs).text, one);
    EXPECT_NE(PlayGenerator(8).Make(kPlayMs).text, one);
    // Every kind of event is in the plays of the suite.
    std::string suite;
    for (uint32_t seed : kSeeds) {
        suite += PlayGenerator(seed).Make(kPlayMs).text;
    }
    for (const char* event :
         {"buttondown left", "buttondown right", "buttondown middle", "keydown escape",
          "keydown control", "wheel -", "paddown 1", "paddown up", "deactivate", "minimise",
          "close", "keydown alt", "move -50 700"}) {
        EXPECT_NE(suite.find(event), std::string::npos) << event;
    }
}

} // namespace
