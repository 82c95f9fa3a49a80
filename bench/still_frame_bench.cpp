// The frame of a still scene while the script waits: a kit-made background
// with a message wholly shown and waiting for a click (0), the background
// alone held by a timed wait instruction (1), and the same after a message
// whose window the script keeps over the scene (2), and the message waiting
// over two sprites and an animated creature that blinks and talks (3: most
// frames are kept, every few an animation step redraws its rectangle). Each
// iteration is one
// frame of the game loop (timers, script, frame update, cursor, present)
// 15 ms of the headless clock after the last one; the timed wait's time is
// negative, so it never ends and every measured frame is within it. memcpy
// of one frame's bytes in the same run is the yardstick (BM_MemcpyFrame/32):
// a kept frame costs a small part of one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/cfg.h"
#include "base/vars.h"
#include "base/wnd_handle.h"
#include "bench_util.h"
#include "game/frame.h"
#include "game/game.h"
#include "game/handlers.h"
#include "game/timers.h"
#include "gfx/display.h"
#include "input/cursor.h"
#include "kit/arc.h"
#include "kit/kit.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "platform/plat_clock.h"
#include "script/script.h"
#include "script/script_timer.h"
#include "text/msg.h"
#include "base/base_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

constexpr int32_t kSettleFrames = 2000; // at most, to reach the wait

const char* const kScripts[] = {
    R"(OP_BG 0, 0, 0, 0, "BG01"
       OP_TEXT 1, 0, "Still"
     idle:
       OP_NEXT_FRAME
       OP_JUMP idle
    )",
    R"(OP_BG 0, 0, 0, 0, "BG01"
       OP_WAIT -1
    )",
    R"(OP_BG 0, 0, 0, 0, "BG01"
       OP_VAR 1, 996, 0, 1
       OP_TEXT 1, 0, "Still"
       OP_WAIT -1
    )",
    R"(OP_BG 0, 0, 0, 0, "BG01"
       OP_SPRITE 0, 60, 200, 0, 0, "CHARA1"
       OP_SPRITE 1, 520, 180, 0, 0, "CHARA2"
       OP_LOAD_ANM 3, 320, 300, 0, "NEKOANM"
       OP_TRACK_START 3, 0, 0
       OP_TRACK_START 3, 1, 0
       OP_TRANS 25, 300
       OP_TEXT 1, 0, "Still"
     idle:
       OP_NEXT_FRAME
       OP_JUMP idle
    )",
};

// One frame of the game loop, 15 ms after the last.
void LoopFrame() {
    PlatSleep(FRAME_STEP_MS);
    uint32_t now = PlatGetTime();
    UpdateTimers({}, now);
    RunScript({}, INPUT_MODE_MOUSE, now);
    UpdateFrame(FRAME_STEP_MS, INPUT_MODE_MOUSE, now);
    DrawGameCursor({});
    PresentFrame({});
}

void BM_StillFrame(benchmark::State& state) {
    const int32_t kind = int32_t(state.range(0));
    char pattern[] = "/tmp/tessivon-still-bench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    kit::Bytes plain;
    std::string error;
    if (kit::AssembleScriptText(kScripts[kind], &plain, &error) != 1) {
        state.SkipWithError(error.c_str());
        return;
    }
    kit::ArcTypeSource type{"qsc", {{"START", kit::RotateScript(plain)}}};
    kit::WriteFileBytes(dir + "/RIO.ARC", kit::BuildArc({type}));
    kit::WriteResidentChipArc(dir + "/CHIP.ARC", kit::SceneChipEntries());
    OpenHeadless(32);
    gSettings = {};
    gSettings.InstallType = 2;
    snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", dir.c_str());
    // The variables and the wait instruction's hold outlive a game in the
    // process: each run starts from none.
    gScriptVars = {};
    EndScriptWait();
    int ok = InitGame({}, "START") == 1;
    // Plays to the wait, clicking away the message before a timed one.
    for (int32_t i = 0; ok && i < kSettleFrames; ++i) {
        LoopFrame();
        if (kind == 0 || kind == 3 ? gMsg.active && gMsg.complete && gMsg.waiting
                                   : gScriptWait.active) {
            break;
        }
        if (gMsg.active && gMsg.complete && gMsg.waiting) {
            OnLeftClick({}, 400, 300);
        }
    }
    for (int32_t i = 0; i < 3; ++i) {
        LoopFrame();
    }
    ok = ok && (kind == 0 || kind == 3 ? gMsg.waiting == 1 : gScriptWait.active == 1);
    if (!ok) {
        std::string why =
            "the game did not reach its wait: message active " + std::to_string(gMsg.active) +
            " complete " + std::to_string(gMsg.complete) + " waiting " +
            std::to_string(gMsg.waiting) + " script wait " + std::to_string(gScriptWait.active);
        state.SkipWithError(why.c_str());
    } else {
        int64_t kept = 0;
        for (auto _ : state) {
            LoopFrame();
            kept += WasFrameQuiet();
        }
        state.counters["kept"] = benchmark::Counter(double(kept) / double(state.iterations()));
    }
    const char* const labels[] = {"click wait", "timed wait", "timed wait, window kept",
                                  "click wait, animation stepping"};
    state.SetLabel(labels[kind]);
    ReleaseGame();
    ReleaseDisplay();
    PlatShutdown();
    gSettings = {};
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StillFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace
