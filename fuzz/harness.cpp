#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include "game/autosave.h"
#include "game/blogview.h"
#include "game/cfgscreen.h"
#include "game/game.h"
#include "game/saveload.h"
#include "game/sysmenu.h"
#include "game/yesno.h"
#include "platform/plat_input.h"
#include "platform/plat_input_impl.h"
#include "text/blog.h"
#include "base/random.h"
#include "game/screens.h"
#include "game/timers.h"
#include "gfx/display.h"
#include "kit/arc.h"
#include "kit/cp932.h"
#include "kit/ogg.h"
#include "kit/pics_images.h"
#include "kit/qip.h"
#include "kit/reg.h"
#include "kit/saveload_images.h"
#include "kit/scene_images.h"
#include "kit/screen_images.h"
#include "kit/script_asm.h"
#include "platform/plat.h"
#include "platform/plat_clock.h"
#include "platform/plat_window.h"
#include "game/frame.h"
#include "scene/trans.h"
#include "script/script.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "base/errtext.h"
#include "input/cursor.h"
#include "shell/dispatch.h"
#include "input/input.h"
#include "shell/shell.h"
#include "shell/wnd.h"
#include "sound/sndmgr.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "input/input_blocks.h"
#include "scene/scene_blocks.h"
#include "shell/shell_blocks.h"
#include "sound/sound_blocks.h"

#ifndef TESSIVON_SOURCE_DIR
#error "TESSIVON_SOURCE_DIR must name the source tree (the demo scripts are read from it)"
#endif

namespace fuzz {

namespace {

std::string gWorkDir;
WndHandle gWindow = WND_NONE;
uint32_t gPreviousFrame = 0;

// The sound threads wait on the platform's process-wide condition; they are
// ended before the static objects go at exit, or the exit waits for ever.
void StopGame() {
    ReleaseDirectX();
}

void RemoveWorkDir() {
    if (gWorkDir.empty()) {
        return;
    }
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(gWorkDir, ec);
}

std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(std::string(TESSIVON_SOURCE_DIR) + "/" + relative, std::ios::binary);
    if (!in) {
        Die(("cannot read " + relative).c_str());
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

kit::Bytes EncodeOgg(const std::vector<std::string>& parts, int channels) {
    kit::Bytes out;
    std::string error;
    if (!kit::BuildOggFromParts(parts, channels, 44100, 0.1f, &out, &error)) {
        Die(error.c_str());
    }
    return out;
}

// A 100 x 40 bit mask of diagonal bands.
kit::Bytes MakeWeatherFil() {
    constexpr uint32_t w = 100;
    constexpr uint32_t h = 40;
    kit::Bytes pixels(size_t(w) * h);
    for (uint32_t i = 0; i < pixels.size(); i++) {
        pixels[i] = uint8_t((i % w + i / w) / 8 % 2);
    }
    kit::Bytes out;
    std::string error;
    if (!kit::BuildFil(w, h, kit::PackFilBits(w, h, pixels), {}, &out, &error)) {
        Die(error.c_str());
    }
    return out;
}

void WriteArc(const std::string& path, const std::vector<kit::ArcTypeSource>& types) {
    kit::Bytes bytes;
    std::string error;
    if (!kit::BuildArc(types, {}, &bytes, &error) || !kit::WriteFileBytes(path, bytes)) {
        Die(("cannot write " + path + ": " + error).c_str());
    }
}

} // namespace

// The longest a RunFrames call goes on in real time.
constexpr int kRunWallMs = 1500;
// The virtual time at which the headless backend would end the run: never,
// in practice (the process plays input after input on one clock).
const char* const kRunMsForever = "999999999999999";
// The last frame a schedule can put an event in: about three seconds, enough
// for a message, a choice, a menu and a screen to open and be answered.
constexpr uint64_t kScheduleMaxFrame = 200;
// Frames a schedule's last record takes to finish (a key or button let go 30 ms later).
constexpr int kScheduleRecordFrames = 3;

const char* const kScheduleKeys[] = {
    "up",       "down", "left",   "right",  "return",   "kpenter", "space", "control",
    "rcontrol", "tab",  "escape", "f1",     "f2",       "f3",      "f4",    "kp0",
    "kp1",      "kp2",  "kp3",    "kp4",    "kp5",      "kp6",     "kp7",   "kp8",
    "kp9",      "home", "end",    "pageup", "pagedown", "alt",     "shift", "a"};
const size_t kScheduleKeyCount = std::size(kScheduleKeys);
const char kInputMarker[] = "\xFFinput\xFF\n";

const char* const kGameFiles[] = {"CHIP.ARC", "RIO.ARC", "bgm.arc", "se.arc", "voice.arc"};

const char* const kChoiceScene = R"(
    OP_SCRIPT_NO 5
    OP_CHAPTER_TITLE "分かれ道"
    OP_BGM 0, 0, "theme"
    OP_SE 2, 1, 0, 0, 0, 7, 0, "chime"     ; looping
    OP_BG 0, 0, 0, 0, "BG02"
    OP_SPRITE 1, 300, 100, 0, 0, "CHARA2"
    OP_SPRITE 0, 40, 180, 1, 0, "CHARA1"
    OP_SPRITE_ZOOM 0, 80
    OP_LOAD_ANM 3, 360, 420, 0, "NEKOANM"
    OP_TRACK_START 3, 0, 0
    OP_RULE_MASK "RULE01"
    OP_TRANS 25, 60
    OP_VAR 1, 993, 0, 200                  ; timed text
    OP_VAR 1, 30, 0, 12
    OP_VAR 1, 1010, 0, 3
    OP_NAMED_TEXT 4, 0, 0, "ミナ", "どちらへ行く？"
    OP_CHOICE 2
    .item 10, "川へ", 0, 1, 6, river
    .item 11, "町へ", 0, 1, 7, "title"
river:
    OP_TEXT 5, 0, "川へ行った。"
    OP_END_GAME
)";

// A page of full-text mode: timed messages, two with names, go on by
// themselves one below another over the dimmed scene.
const char* const kFullTextScene = R"(
    OP_BG 0, 0, 0, 0, "BG02"
    OP_TRANS 0, 0
    OP_FULL_TEXT 1
    OP_VAR 1, 993, 0, 200                  ; timed text
    OP_NAMED_TEXT 6, 0, 0, "ミナ", "一枚目の頁です。"
    OP_TEXT 7, 0, "二行目です。\\n三行目。"
    OP_NAMED_TEXT 8, 0, 3, "ミナ", "まだ続きます。"
    OP_FULL_TEXT_CLEAR
    OP_TEXT 9, 0, "次の頁。"
    OP_WAIT 10000
)";

void Die(const char* what) {
    std::string text = std::string("fuzz harness: ") + what;
    fprintf(stderr, "%s\n", text.c_str());
    // The runs close the target's standard error (the engine's message
    // boxes would fill the logs); the sanitizer's report still reaches them.
    __sanitizer_report_error_summary(text.c_str());
    abort();
}

const std::string& WorkDir() {
    if (gWorkDir.empty()) {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/tessivon-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            Die("cannot make the work folder");
        }
        gWorkDir = name.data();
        if (chdir(gWorkDir.c_str()) != 0) {
            Die("cannot enter the work folder");
        }
        atexit(RemoveWorkDir);
    }
    return gWorkDir;
}

std::string WorkPath(const std::string& name) {
    return WorkDir() + "/" + name;
}

void WriteWorkFile(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = WorkPath(name);
    FILE* fp = fopen(path.c_str(), "wb");
    if (fp == nullptr || (size != 0 && fwrite(data, 1, size, fp) != size) || fclose(fp) != 0) {
        Die(("cannot write " + path).c_str());
    }
}

void WriteWorkFile(const std::string& name, const kit::Bytes& data) {
    WriteWorkFile(name, data.data(), data.size());
}

void OpenHeadless() {
    static bool open = false;
    if (open) {
        return;
    }
    const std::string& dir = WorkDir();
    setenv("TESSIVON_PLATFORM", "headless", 1);
    setenv("TESSIVON_DEPTH", "32", 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    unsetenv("TESSIVON_INPUT");
    unsetenv("TESSIVON_AUDIO");
    setenv("TESSIVON_RUN_MS", kRunMsForever, 1);
    if (PlatInit() != 1 || InitWindowedDisplay(WND_MAIN, 0) != 1) {
        Die("cannot open the headless display");
    }
    gSettings = {};
    gSettings.InstallType = 2;
    snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", dir.c_str());
    snprintf(gSettings.InstallSrc, sizeof gSettings.InstallSrc, "%s", dir.c_str());
    open = true;
}

void WriteChipArc(const std::string& file, const uint8_t* data, size_t size) {
    // The game's archive with the entry added (or put in place of its
    // namesake) with no bytes, its type last, so that its data is the end of
    // the file: made once per name, then each input patches the entry's size
    // and follows the archive with its bytes.
    struct Template {
        std::string file;
        kit::Bytes arc;
        size_t sizeField = 0;
    };
    static Template t;
    if (t.file != file) {
        kit::Bytes game;
        std::vector<kit::ArcListing> listing;
        std::string error;
        if (!kit::ReadFileBytes(WorkPath("CHIP.ARC.game"), &game)) {
            if (!kit::ReadFileBytes(WorkPath("CHIP.ARC"), &game) ||
                !kit::WriteFileBytes(WorkPath("CHIP.ARC.game"), game)) {
                Die("cannot keep the game's CHIP.ARC");
            }
        }
        if (!kit::ListArc(game, &listing, &error)) {
            Die(("cannot read CHIP.ARC back: " + error).c_str());
        }
        size_t dot = file.rfind('.');
        std::string name = file.substr(0, dot);
        std::string ext = file.substr(dot + 1);
        std::vector<kit::ArcTypeSource> types;
        kit::ArcTypeSource own{ext, {}};
        for (const kit::ArcListing& e : listing) {
            kit::Bytes bytes(game.begin() + e.offset, game.begin() + e.offset + e.size);
            if (e.ext == ext) {
                int order = kit::CompareArcNames(e.name, name);
                if (order > 0) {
                    Die("the target's entry must sort after every other entry of its type");
                }
                if (order < 0) {
                    own.entries.push_back({e.name, bytes});
                }
                continue;
            }
            kit::ArcTypeSource* type = nullptr;
            for (kit::ArcTypeSource& x : types) {
                type = x.ext == e.ext ? &x : type;
            }
            if (type == nullptr) {
                types.push_back({e.ext, {}});
                type = &types.back();
            }
            type->entries.push_back({e.name, bytes});
        }
        own.entries.push_back({name, {}});
        types.push_back(own);
        t.arc = kit::BuildArc(types);
        // The entry's record: the last of the last type's table.
        size_t typeCount = kit::GetU32(t.arc, 0);
        size_t record = 4 + (typeCount - 1) * 12;
        size_t table = kit::GetU32(t.arc, record + 8);
        size_t entries = kit::GetU32(t.arc, record + 4);
        t.sizeField = table + (entries - 1) * 17 + 9;
        if (kit::GetU32(t.arc, t.sizeField + 4) != t.arc.size()) {
            Die("the target's entry is not at the end of CHIP.ARC");
        }
        t.file = file;
    }
    for (int i = 0; i < 4; i++) {
        t.arc[t.sizeField + i] = uint8_t(size >> (8 * i));
    }
    std::string path = WorkPath("CHIP.ARC");
    FILE* fp = fopen(path.c_str(), "wb");
    if (fp == nullptr || fwrite(t.arc.data(), 1, t.arc.size(), fp) != t.arc.size() ||
        (size != 0 && fwrite(data, 1, size, fp) != size) || fclose(fp) != 0) {
        Die("cannot write CHIP.ARC");
    }
}

void WriteGameFiles(const std::string& dir) {
    std::vector<kit::ChipEntry> extra = kit::SceneChipEntries();
    for (kit::ChipEntry& e : kit::PicsChipEntries()) {
        extra.push_back(std::move(e));
    }
    // The save and load screens, the backlog and the settings screen, which
    // the player's input opens.
    for (kit::ChipEntry& e : kit::SaveLoadChipEntries()) {
        extra.push_back(std::move(e));
    }
    for (kit::ChipEntry& e : kit::ScreenChipEntries()) {
        extra.push_back(std::move(e));
    }
    extra.push_back({"WEATHER.fil", MakeWeatherFil()});
    if (!kit::WriteFileBytes(dir + "/CHIP.ARC", kit::BuildResidentChipArc(extra))) {
        Die("cannot write CHIP.ARC");
    }
    // The demo's scripts, and its keyword list in code page 932.
    kit::ArcTypeSource qsc{"qsc", {}};
    for (const char* name : {"START", "title", "COUNT", "PICS"}) {
        kit::Bytes plain = Assemble(ReadSourceFile(std::string("demo/scripts/") + name + ".tsa"));
        qsc.entries.push_back({name, kit::RotateScript(plain)});
    }
    qsc.entries.push_back({"CHOICE", kit::RotateScript(Assemble(kChoiceScene))});
    qsc.entries.push_back({"FULLPAGE", kit::RotateScript(Assemble(kFullTextScene))});
    std::string colours;
    std::string error;
    if (!kit::ConvertUtf8ToCp932(ReadSourceFile("demo/txtcolor.def"), &colours, &error)) {
        Die(error.c_str());
    }
    kit::ArcTypeSource def{"def", {{"txtcolor", kit::ToBytes(colours)}}};
    WriteArc(dir + "/RIO.ARC", {qsc, def});
    // Short sounds under the names the demo scripts and the engine use.
    WriteArc(dir + "/bgm.arc",
             {{"ogg", {{"theme", EncodeOgg({"tone:262:200:0.25", "tone:392:200"}, 2)}}}});
    WriteArc(dir + "/se.arc", {{"ogg",
                                {{"chime", EncodeOgg({"tone:1047:120:0.4"}, 1)},
                                 {"qsave", EncodeOgg({"tone:880:60:0.3"}, 1)}}}});
    WriteArc(dir + "/voice.arc",
             {{"ogg", {{"hello", EncodeOgg({"tone:660:150", "silence:40"}, 1)}}}});
}

void StartGame() {
    static bool started = false;
    if (started) {
        return;
    }
    const std::string& dir = WorkDir();
    // The build made the files once (the kit's pictures take a while to pack
    // with the instrumented encoder); without them they are made here.
    bool copied = false;
#ifdef TESSIVON_FUZZ_GAME_DIR
    std::error_code ec;
    copied = true;
    for (const char* name : kGameFiles) {
        std::filesystem::copy_file(std::string(TESSIVON_FUZZ_GAME_DIR) + "/" + name,
                                   dir + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        copied = copied && !ec;
    }
#endif
    if (!copied) {
        WriteGameFiles(dir);
    }
    kit::RegSection section;
    kit::SetInstallValues(section, 2, dir, dir);
    // The controller is read (a setting the store would otherwise leave 0).
    if (!kit::SetSettingNumbers(section, "EnableJoyPad", {1}) ||
        !kit::WriteRegFile(dir + "/store.reg", section)) {
        Die("cannot write the settings store");
    }
    setenv("TESSIVON_REGISTRY", (dir + "/store.reg").c_str(), 1);
    setenv("TESSIVON_PLATFORM", "headless", 1);
    setenv("TESSIVON_DEPTH", "32", 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    unsetenv("TESSIVON_INPUT");
    unsetenv("TESSIVON_AUDIO");
    setenv("TESSIVON_RUN_MS", kRunMsForever, 1);
    if (PlatInit() != 1) {
        Die("cannot start the headless platform");
    }
    ResetShellState();
    gShell.instance = 1;
    if (!LoadCfg("Vorn", "tessivon") || !RegisterWndClass() || !CreateMainWnd(&gWindow)) {
        Die("cannot read the settings or make the window");
    }
    PlatShowWindow();
    SetCfgDisplayToggle(ToggleDisplayMode);
    if (InitDirectX(gShell.instance, gWindow) != 0 || !InitGame(gWindow, "START")) {
        Die("cannot set the game up");
    }
    ClearMouseInput();
    ShowSysCursor(0);
    StartInputTimer();
    gPreviousFrame = PlatGetTime();
    atexit(StopGame);
    started = true;
}

namespace {

// Takes the window's messages as the program's pump does, but carries out no
// end of the program: 1 when one was asked for (the close of a confirmed quit
// or of the minimised window, the end, the quit). The picture is not
// presented, so a repaint is not needed.
bool TakeMessages() {
    bool end = false;
    PlatMsg msg;
    while (PlatPeekMessage(&msg)) {
        if (end) {
            continue;
        }
        switch (msg.type) {
        case PMSG_CLOSE:
            if (IsQuitConfirmed() || PlatIsMinimised()) {
                end = true;
            } else {
                PlatDispatchMessage(msg); // the game asks whether to quit
            }
            break;
        case PMSG_QUIT:
        case PMSG_END:
        case PMSG_DESTROY:
            end = true;
            break;
        case PMSG_ACTIVATE:
        case PMSG_COMMAND:
            PlatDispatchMessage(msg);
            break;
        default:
            break;
        }
    }
    return end;
}

// What the player's input can leave behind: the window inactive, minimised
// or full screen, and the screens, menus and questions over the game.
void CloseWhatInputOpened() {
    PlatHeadlessSetInput("");
    if (PlatIsMinimised() || !gShell.active) {
        PlatRaiseWindow();
    }
    PlatMsg msg;
    while (PlatPeekMessage(&msg)) {
        if (msg.type == PMSG_ACTIVATE) {
            PlatDispatchMessage(msg);
        }
    }
    gShell.active = 1;
    if (gShell.fullScreen) {
        ToggleDisplayMode(gWindow);
    }
    if (gSaveLoad.loaded) {
        CloseSaveLoad(0);
    }
    gSaveLoad.page = 0;
    gSaveLoad.hover = 0;
    gSaveLoad.cursorCol = 0;
    gSaveLoad.cursorRow = 0;
    if (gCfg.open) {
        CloseCfgScreen(0);
    }
    if (IsBlogScreenOpen()) {
        FreeBlogView();
        CloseBlogScreen();
    }
    CloseYesno();
    gYesno.open = 0;
    gYesno.fading = 0;
    gYesno.finished = 0;
    gYesno.answer = -1;
    gSysmenu.open = 0;
    gSysmenu.fading = 0;
    gSysmenu.hover = 0;
    gScreens.askQuit = 0;
    gScreens.askTitle = 0;
    gScreens.askOverwrite = 0;
    gScreens.glideBack = 0;
    gPause = {};
    for (PadLatch& latch : gPadLatch) {
        latch = {};
    }
}

// Nothing held, nothing sampled, the pointer at the centre and the mouse
// driving the interface, as at start-up.
void ResetInput() {
    PlatResetMirror();
    PlatMirrorPadPresent(1);
    ClearInputState();
    gKeyInput = {};
    gPadInput = {};
    ClearMouseInput();
    SetInputMode(INPUT_MODE_MOUSE);
    ResetCursor();
    SetCursorOwned(1);
    MoveCursorTo(CURSOR_HOME_X, CURSOR_HOME_Y);
}

} // namespace

void ResetGameState() {
    CloseWhatInputOpened();
    // The return to the title drops the scene's resources and the sound; its
    // cross-fade and the title script are not wanted here.
    ResetGame();
    if (gSndMgr != nullptr) {
        StopBgm(gSndMgr);
    }
    FreeScript();
    gTrans = {};
    gScreens.saveLock = 0;
    gScreens.saveOpen = 0;
    gScreens.loadOpen = 0;
    gCfg = {};
    // The saves an input wrote (a quick save, a row of the save screen)
    // would change what the next input's loads and screens find.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(WorkPath("savedata"), ec)) {
        std::filesystem::remove(entry.path(), ec);
    }
    gSaveLoad.quickSaveExists = 0;
    memset(&gScriptVars, 0, sizeof gScriptVars);
    memset(&gReadFlags, 0, sizeof gReadFlags);
    memset(gChapterTitle, 0, sizeof gChapterTitle);
    SeedRandom(1);
    ResetQuitState();
    gShell.windowClosed = 0;
    gShell.active = 1;
    gShell.redrawRequest = 0;
    PlatMsg msg;
    while (PlatPeekMessage(&msg)) {
    }
    ResetInput();
}

int LoadPlainScript(const char* name, const uint8_t* plain, size_t size) {
    kit::Bytes disk = kit::RotateScript(kit::Bytes(plain, plain + size));
    WriteWorkFile(std::string(name) + ".qsc", disk);
    return LoadScript(SCRIPT_ARCHIVE, name);
}

int RunFrames(int frames) {
    // A script that loops without ending its frame runs the interpreter's
    // whole step budget every frame (about half a second with the fuzzer's
    // instrumentation), so a run also ends after kRunWallMs of real time:
    // further frames would only repeat the same loop.
    auto start = std::chrono::steady_clock::now();
    int run = 0;
    for (; run < frames; run++) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kRunWallMs)) {
            break;
        }
        uint32_t now = PlatGetTime();
        uint32_t elapsed = now - gPreviousFrame;
        gPreviousFrame = now;
        // The program's frame: an inactive window reads no input and runs
        // the game only for a redraw it asked for.
        StepGameFrame(gWindow, now, elapsed);
        // The picture is not presented: the headless backend's conversion of
        // the whole back buffer would take most of the time, and it reads no
        // input.
        RunAutoSave();
        // A request to end the program (a fatal script error, the end of the
        // game, a quit the player confirmed) ends the run.
        bool end = TakeMessages();
        PlatSleep(FRAME_MS);
        if (end || gQuit.quitConfirmed) {
            run++;
            break;
        }
    }
    return run;
}

uint8_t ScheduleKey(const char* name) {
    for (size_t i = 0; i < kScheduleKeyCount; i++) {
        if (strcmp(kScheduleKeys[i], name) == 0) {
            return uint8_t(i);
        }
    }
    Die("a schedule names a key it cannot press");
}

uint8_t ScheduleX(int32_t x) {
    return uint8_t((x * 256 + 799) / 800);
}

uint8_t ScheduleY(int32_t y) {
    return uint8_t((y * 256 + 599) / 600);
}

void SplitInput(const uint8_t* data, size_t size, size_t* scriptSize, const uint8_t** schedule,
                size_t* scheduleSize) {
    const uint8_t* marker = reinterpret_cast<const uint8_t*>(kInputMarker);
    const uint8_t* at = size >= kInputMarkerSize
                            ? std::search(data, data + size, marker, marker + kInputMarkerSize)
                            : data + size;
    *scriptSize = size_t(at - data);
    *schedule = at == data + size ? at : at + kInputMarkerSize;
    *scheduleSize = size_t(data + size - *schedule);
}

std::string ScheduleToInputText(const uint8_t* schedule, size_t size, int* lastFrame) {
    static const char* const kButtons[] = {"left", "right", "middle"};
    static const char* const kWindowEvents[] = {"activate", "deactivate", "minimise", "restore"};
    static const char* const kPadDirs[] = {"up", "down", "left", "right"};
    std::string text;
    auto line = [&text](uint64_t ms, const std::string& event) {
        text += std::to_string(ms) + " " + event + "\n";
    };
    auto point = [](int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); };
    uint64_t frame = 0;
    *lastFrame = 0;
    for (size_t i = 0; i + kScheduleRecordSize <= size; i += kScheduleRecordSize) {
        const uint8_t* r = schedule + i;
        frame += r[0];
        if (frame > kScheduleMaxFrame) {
            break;
        }
        const uint64_t t = frame * FRAME_MS;
        const uint8_t a = r[2];
        const uint8_t b = r[3];
        const std::string key = kScheduleKeys[a % kScheduleKeyCount];
        const std::string at = point(a * 800 / 256, b * 600 / 256);
        const int pad = a % 36 + 1;
        const std::string padName = pad > 32 ? kPadDirs[pad - 33] : std::to_string(pad);
        switch (ScheduleKind(r[1] % kScheduleKinds)) {
        case SCHED_KEY_TAP:
            line(t, "keydown " + key);
            line(t + 30, "keyup " + key);
            break;
        case SCHED_KEY_DOWN:
            line(t, "keydown " + key);
            break;
        case SCHED_KEY_UP:
            line(t, "keyup " + key);
            break;
        case SCHED_MOVE:
            line(t, "move " + at);
            break;
        case SCHED_LEFT_CLICK:
        case SCHED_RIGHT_CLICK:
        case SCHED_MIDDLE_CLICK: {
            std::string button = kButtons[r[1] % kScheduleKinds - SCHED_LEFT_CLICK];
            line(t, "move " + at);
            line(t, "buttondown " + button);
            line(t + 30, "buttonup " + button);
            break;
        }
        case SCHED_WHEEL:
            line(t, "wheel " + std::to_string(a == 0 ? 1 : int(int8_t(a))));
            break;
        case SCHED_PAD_TAP:
            line(t, "paddown " + padName);
            line(t + 30, "padup " + padName);
            break;
        case SCHED_PAD_DOWN:
            line(t, "paddown " + padName);
            break;
        case SCHED_PAD_UP:
            line(t, "padup " + padName);
            break;
        case SCHED_BUTTON:
            line(t, std::string(b % 2 ? "buttondown " : "buttonup ") + kButtons[a % 3]);
            break;
        case SCHED_WINDOW:
            line(t, kWindowEvents[a % 4]);
            break;
        case SCHED_CLOSE:
            line(t, "close");
            break;
        case SCHED_ALT_ENTER:
            line(t, "keydown alt");
            line(t + 15, "keydown return");
            line(t + 30, "keyup return");
            line(t + 45, "keyup alt");
            break;
        case SCHED_MOVE_OUTSIDE:
            line(t, "move " + point(a * 4 - 100, b * 4 - 100));
            break;
        case kScheduleKinds:
            break;
        }
        *lastFrame = int(frame) + kScheduleRecordFrames;
    }
    return text;
}

int SetInputSchedule(const uint8_t* schedule, size_t size) {
    int lastFrame = 0;
    PlatHeadlessSetInput(ScheduleToInputText(schedule, size, &lastFrame));
    return lastFrame;
}

int RunScriptInput(const uint8_t* data, size_t size) {
    // Without a schedule: enough for a few instructions that end their frame
    // and a short wait; a longer run only repeats the same frame.
    constexpr int kFrames = 12;
    // After a schedule's last event: what it started (a fade, a load, a
    // screen opening) gets to run.
    constexpr int kFramesAfterInput = 20;
    ResetGameState();
    size_t scriptSize = 0;
    const uint8_t* schedule = nullptr;
    size_t scheduleSize = 0;
    SplitInput(data, size, &scriptSize, &schedule, &scheduleSize);
    if (!LoadPlainScript("FUZZ", data, scriptSize)) {
        return -1;
    }
    int lastFrame = SetInputSchedule(schedule, scheduleSize);
    return RunFrames(lastFrame == 0 ? kFrames : std::max(kFrames, lastFrame + kFramesAfterInput));
}

kit::Bytes Assemble(const std::string& source) {
    kit::Bytes plain;
    std::string error;
    if (!kit::AssembleScriptText(source, &plain, &error)) {
        Die(error.c_str());
    }
    return plain;
}

} // namespace fuzz
