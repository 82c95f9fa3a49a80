// tessivon-kit trans: one step of one transition kind drawn from two
// pictures through the engine's own driver and kernels, on the headless
// display, so that a kernel's picture can be looked at without a script.
#include <cstdlib>
#include <string>

#include "base/random.h"
#include "base/wnd_handle.h"
#include "gfx/display.h"
#include "gfx/pixfmt.h"
#include "gfx/slots.h"
#include "kit/kit.h"
#include "kit/png.h"
#include "kit_tool.h"
#include "platform/plat.h"
#include "platform/plat_clock.h"
#include "scene/layers.h"
#include "scene/scene_state.h"
#include "scene/trans.h"
#include "gfx/gfx_blocks.h"
#include "scene/scene_blocks.h"

namespace {

constexpr uint32_t kMsPerStep = 10;
constexpr uint32_t kSeed = 1; // the random state kind 43 starts from

struct TransArgs {
    long long kind = -1, step = -1, depth = 32;
    std::string oldPath, newPath, outPath, rulePath;
};

std::string ParseTransArgs(const std::vector<std::string>& args, TransArgs* t) {
    std::vector<std::string> plain;
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == "--depth" && i + 1 < args.size()) {
            if (!ParseInt(args[++i], &t->depth) ||
                (t->depth != 16 && t->depth != 24 && t->depth != 32)) {
                return "--depth takes 16, 24 or 32";
            }
        } else if (args[i] == "--rule" && i + 1 < args.size()) {
            t->rulePath = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            return "unknown or incomplete option " + args[i];
        } else {
            plain.push_back(args[i]);
        }
    }
    if (plain.size() != 5) {
        return "needs KIND STEP OLD.png NEW.png OUT.png";
    }
    if (!ParseInt(plain[0], &t->kind) || t->kind < 0 || t->kind >= TRANS_KIND_COUNT) {
        return "KIND takes 0 to 45";
    }
    int32_t steps = GetTransStepCount(int32_t(t->kind));
    int32_t last = IsTransEnd(int32_t(t->kind), steps) ? steps - 1 : steps;
    if (!ParseInt(plain[1], &t->step) || t->step < 0 || t->step > (last < 0 ? 0 : last)) {
        return "STEP takes 0 to " + std::to_string(last < 0 ? 0 : last) + " for kind " + plain[0];
    }
    t->oldPath = plain[2];
    t->newPath = plain[3];
    t->outPath = plain[4];
    return "";
}

// An 800 x 600 picture into a slot, through the engine's conversion.
std::string PutPicture(const std::string& path, int32_t slot) {
    kit::PngImage png;
    std::string error;
    if (!kit::ReadPng(path, &png, &error)) {
        return error;
    }
    if (png.width != uint32_t(SCREEN_WIDTH) || png.height != uint32_t(SCREEN_HEIGHT)) {
        return path + ": the pictures must be 800 x 600";
    }
    kit::QipImageSource qip = kit::MakeQip24FromPng(png);
    if (!UploadPlanarImage(slot, SCREEN_WIDTH, SCREEN_HEIGHT, qip.pixels.data(), 1, "", "")) {
        return path + ": cannot be drawn into the display";
    }
    return "";
}

// The rule image: a picture's grey level (its red channel).
std::string LoadRule(const std::string& path) {
    kit::PngImage png;
    std::string error;
    if (!kit::ReadPng(path, &png, &error)) {
        return error;
    }
    if (png.width != uint32_t(SCREEN_WIDTH) || png.height != uint32_t(SCREEN_HEIGHT)) {
        return path + ": the rule picture must be 800 x 600";
    }
    size_t n = size_t(SCREEN_WIDTH) * SCREEN_HEIGHT;
    gRuleMask.bytes = static_cast<uint8_t*>(malloc(n));
    if (gRuleMask.bytes == nullptr) {
        return "out of memory";
    }
    for (size_t i = 0; i < n; i++) {
        gRuleMask.bytes[i] = png.rgba[i * 4];
    }
    gRuleMask.loaded = 1;
    return "";
}

// The frame as the bytes of the PNG file path, in *file.
std::string EncodeFrame(const std::string& path, kit::Bytes* file) {
    Surface* s = GetSlotSurface(SLOT_FRAME);
    kit::PngImage png;
    png.width = uint32_t(s->width);
    png.height = uint32_t(s->height);
    png.rgba.resize(size_t(png.width) * png.height * 4);
    for (int32_t y = 0; y < s->height; y++) {
        for (int32_t x = 0; x < s->width; x++) {
            uint8_t* px = &png.rgba[(size_t(y) * png.width + x) * 4];
            ConvertPixelToRgb(gDisplay.pixelFormat, ReadSurfacePixel(s, x, y), &px[0], &px[1],
                              &px[2]);
            px[3] = 255;
        }
    }
    std::string error;
    if (!kit::EncodePng(png, file, &error)) {
        return path + ": " + error;
    }
    return "";
}

// Draws the step and gives the picture as a PNG file's bytes in *file.
std::string DrawTransStep(const TransArgs& t, kit::Bytes* file) {
    setenv("TESSIVON_PLATFORM", "headless", 1);
    setenv("TESSIVON_DEPTH", std::to_string(t.depth).c_str(), 1);
    unsetenv("TESSIVON_INPUT");
    if (!PlatInit() || !InitWindowedDisplay(WND_MAIN, 0)) {
        return "cannot open the headless display";
    }
    InitSceneState();
    if (!CreateSceneSlots() || !AllocRuleAlpha()) {
        return "cannot make the scene's surfaces";
    }
    std::string problem = PutPicture(t.oldPath, gScene.shownScene);
    // The frame before the transition shows the old picture.
    if (problem.empty()) {
        problem = PutPicture(t.oldPath, SLOT_FRAME);
    }
    if (problem.empty()) {
        problem = PutPicture(t.newPath, gScene.backScene);
    }
    if (problem.empty() && !t.rulePath.empty()) {
        problem = LoadRule(t.rulePath);
    }
    if (!problem.empty()) {
        return problem;
    }
    int32_t kind = int32_t(t.kind);
    uint32_t steps = uint32_t(GetTransStepCount(kind));
    // The step's moment: half a step past its start, on the virtual clock.
    SeedRandom(kSeed);
    StartTrans(kind, steps * kMsPerStep);
    PlatSleep(uint32_t(t.step) * kMsPerStep + kMsPerStep / 2);
    if (kind != 0) {
        UpdateTrans();
    }
    return EncodeFrame(t.outPath, file);
}

} // namespace

int RunTrans(const std::vector<std::string>& args) {
    TransArgs t;
    std::string problem = ParseTransArgs(args, &t);
    if (!problem.empty()) {
        return Usage("trans: " + problem);
    }
    kit::Bytes file;
    problem = DrawTransStep(t, &file);
    ReleaseSceneState();
    FreeRuleMask();
    ReleaseDisplay();
    PlatShutdown();
    // Written as every command writes its file (its refusals said alike).
    return problem.empty() ? WriteOutput(t.outPath, file) : Fail("trans: " + problem);
}
