// The floor of the idle row (scripts/bench): the game's window made and shown
// through the platform layer, then a loop that does only what any loop with a
// 15 ms frame must do: take the window's events and sleep what is left of the
// frame. It runs until the host asks it to end (a quit signal, the window
// closed), so that the bench can measure its CPU beside the game's.
#include "platform/plat.h"
#include "platform/plat_clock.h"
#include "platform/plat_window.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr uint32_t kFrameMs = 15; // the game's frame
constexpr int kGameWidth = 800;   // the game's window
constexpr int kGameHeight = 600;

int gEnd = 0;

// Ends the loop on the requests that end the game.
int32_t OnMessage(const PlatMsg& msg) {
    if (msg.type == PMSG_END || msg.type == PMSG_CLOSE) {
        gEnd = 1;
    }
    return 0;
}

} // namespace

int main() {
    if (!PlatInit()) {
        fprintf(stderr, "tessivon_idle_floor: the platform layer did not start\n");
        return 1;
    }
    PlatWindowDesc desc = {"tessivon idle floor", kGameWidth, kGameHeight, 0, 0, 0};
    if (!PlatCreateWindow(desc, OnMessage)) {
        fprintf(stderr, "tessivon_idle_floor: no window\n");
        PlatShutdown();
        return 1;
    }
    PlatShowWindow();
    PlatMsg msg{};
    while (!gEnd) {
        uint32_t start = PlatGetTime();
        while (PlatPeekMessage(&msg)) {
            if (msg.type == PMSG_QUIT) {
                gEnd = 1;
            }
            PlatDispatchMessage(msg);
        }
        uint32_t spent = PlatGetTime() - start;
        if (spent < kFrameMs) {
            PlatSleep(kFrameMs - spent);
        }
    }
    PlatDestroyWindow();
    PlatShutdown();
    return 0;
}
