// The whole program plays a kit-built script of transitions, headless: kinds
// 1, 8 and 17, one kind of each family of the composed kinds (mosaic 21,
// rule cut 23, push 28, rotation 32, wave 36) and the load's kind 43. The
// dump of each one's middle frame differs from both scenes and matches the
// model of its step (tests/scene/trans_model.h); the jitter of kind 43,
// whose random numbers the model cannot know, is checked row by row as
// shifted copies of the old scene over the picture before.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "kit/arc.h"
#include "kit/blend_ref.h"
#include "kit/png.h"
#include "kit/reg.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "scene/trans_model.h"
#include "test_util.h"

namespace {

using scenetest::RefImage;
using testutil::TempDir;

constexpr uint32_t kFrameMs = 15;
constexpr uint32_t kTransMs = 1500;
constexpr uint32_t kWaitMs = 300;
// The kinds in the order the script plays them.
constexpr int kKinds[] = {1, 8, 17, 21, 23, 28, 32, 36, 43};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

RefImage FromRgb(const kit::RgbImage& img) {
    RefImage out(int(img.width), int(img.height));
    for (size_t i = 0; i < out.px.size(); ++i) {
        out.px[i] =
            uint32_t(img.rgb[3 * i]) << 16 | uint32_t(img.rgb[3 * i + 1]) << 8 | img.rgb[3 * i + 2];
    }
    return out;
}

RefImage FromQip(const kit::QipImageSource& img, int w, int h) {
    return FromRgb(kit::CropQip24(img, 0, 0, uint32_t(w), uint32_t(h)));
}

// The step of a kind at elapsed ms of the transition.
int32_t StepAt(int kind, uint32_t elapsed) {
    static const int32_t steps[46] = {0,   16,  16,  16,  16,  32,  40,  300, 16,  16, 128, 52,
                                      52,  64,  64,  120, 400, 600, 600, 800, 800, 18, 32,  255,
                                      255, 255, 255, 511, 600, 600, 800, 800, 90,  90, 32,  32,
                                      600, 800, 360, 360, 360, 360, 511, 255, 511, 511};
    return kit::TransStepRef(elapsed, kTransMs, steps[kind]);
}

// The picture of a transition's frame at elapsed ms, every frame of the
// transition before it drawn first (the push's trail and the mosaic's first
// step carry earlier frames).
RefImage ModelFrame(int kind, uint32_t elapsed, const RefImage& oldPic, const RefImage& newPic,
                    const std::vector<uint8_t>& rule) {
    RefImage frame = oldPic; // the frame before: the old scene, shown
    for (uint32_t t = kind == 28 ? 0 : elapsed;; t += kFrameMs) {
        transmodel::ModelInput in;
        in.kind = kind;
        in.p = StepAt(kind, t);
        in.step255 = kit::TransStepRef(t, kTransMs, 255);
        in.oldPic = &oldPic;
        in.newPic = &newPic;
        in.prevFrame = &frame;
        in.rule = &rule;
        RefImage next = transmodel::Model(in);
        // The trail starts once a step above 0 was drawn in the frame before.
        if (kind == 28 && t >= kFrameMs && StepAt(kind, t - kFrameMs) > 0) {
            // The trail: the push picture over the previous frame at 176/256,
            // then the old scene fading out over both.
            RefImage push = next;
            in.step255 = 255; // the push alone, the old scene faded out
            RefImage pushOnly = transmodel::Model(in);
            RefImage trail = transmodel::Fade(pushOnly, frame, 176);
            next = transmodel::Fade(trail, oldPic,
                                    255 - std::min(kit::TransStepRef(t, kTransMs, 255), 255));
            (void)push;
        }
        frame = next;
        if (t >= elapsed) {
            return frame;
        }
    }
}

class TransRunTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(tmp_ / "game");
        std::filesystem::create_directories(tmp_ / "run");
        std::string source = "start:\n    OP_RULE_MASK \"RULE01\"\n"
                             "    OP_BG 0, 0, 0, 0, \"BG01\"\n    OP_TRANS 0, 0\n";
        for (size_t i = 0; i < std::size(kKinds); ++i) {
            source += std::string("    OP_BG 0, 0, 0, 0, \"") + (i % 2 == 0 ? "BG02" : "BG01") +
                      "\"\n    OP_TRANS " + std::to_string(kKinds[i]) + ", " +
                      std::to_string(kTransMs) + "\n    OP_WAIT " + std::to_string(kWaitMs) + "\n";
        }
        source += "idle:\n    OP_WAIT 10000\n    OP_WAIT 10000\n    OP_WAIT 10000\n";
        kit::Bytes plain;
        std::string error;
        ASSERT_EQ(kit::AssembleScriptText(source, &plain, &error), 1) << error;
        kit::ArcTypeSource type{"qsc", {}};
        type.entries.push_back({"START", kit::RotateScript(plain)});
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / "game/RIO.ARC", kit::BuildArc({type})), 1);
        ASSERT_EQ(kit::WriteResidentChipArc(tmp_ / "game/CHIP.ARC", kit::SceneChipEntries()), 1);
        kit::RegSection section;
        kit::SetInstallValues(section, 2, tmp_ / "game", tmp_ / "game");
        // The system pointer stands for the game cursor, so the dumps hold
        // the transitions' pictures alone.
        ASSERT_EQ(kit::SetSettingNumbers(section, "SystemDraw", {1}), 1);
        ASSERT_EQ(kit::WriteRegFile(tmp_ / "store.reg", section), 1);
    }
    int Run(const std::string& input) {
        kit::WriteFileText(tmp_ / "run/input.txt", input);
        std::string cmd = "cd '" + (tmp_ / "run") +
                          "' && env TESSIVON_PLATFORM=headless TESSIVON_DEPTH=32"
                          " TESSIVON_INPUT=input.txt TESSIVON_REGISTRY='" +
                          (tmp_ / "store.reg") + "' XDG_RUNTIME_DIR='" + (tmp_ / "run") +
                          "' '" TESSIVON_BIN "' 2>err.txt";
        int status = std::system(cmd.c_str());
        err_ = ReadText(tmp_ / "run/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    RefImage Dump(uint32_t t) {
        kit::PngImage png;
        std::string error;
        EXPECT_EQ(kit::ReadPng(tmp_ / ("run/" + std::to_string(t) + ".png"), &png, &error), 1)
            << error;
        return FromRgb(kit::RgbFromPng(png));
    }
    TempDir tmp_;
    std::string err_;
};

// Every row of the jitter's picture is the old scene's row shifted by
// (random mod range) - range / 2 columns; where the shift leaves a gap the
// picture before shows, which the check leaves out.
bool IsJitterOf(const RefImage& got, const RefImage& src, int range) {
    for (int y = 0; y < got.h; ++y) {
        bool rowOk = false;
        for (int d = -(range / 2); d < range - range / 2 && !rowOk; ++d) {
            rowOk = true;
            for (int x = std::max(d, 0); x < std::min(got.w, got.w + d) && rowOk; ++x) {
                rowOk = got.at(x, y) == src.at(x - d, y);
            }
        }
        if (!rowOk) {
            return false;
        }
    }
    return true;
}

// The first frame (ms after the transition's start) whose step ends the kind.
uint32_t EndElapsed(int kind) {
    bool endsAtS = (kind >= 1 && kind <= 20) || (kind >= 28 && kind <= 31);
    int32_t s = StepAt(kind, kTransMs);
    for (uint32_t t = 0;; t += kFrameMs) {
        int32_t p = StepAt(kind, t);
        if (endsAtS ? p >= s : p > s) {
            return t;
        }
    }
}

TEST_F(TransRunTest, MiddleFramesOfEveryFamilyMatchTheModel) {
    // The script's pace, frame by frame: the cut ends in the first frame, so
    // the first transition starts in the second (15 ms); a transition ends in
    // the frame its end step is reached, the wait starts in the next frame
    // and the next transition in the frame the wait runs out.
    std::vector<uint32_t> starts;
    uint32_t t = kFrameMs;
    for (int kind : kKinds) {
        starts.push_back(t);
        t += EndElapsed(kind) + kFrameMs + kWaitMs;
    }
    std::string input;
    std::vector<uint32_t> dumps;
    for (uint32_t start : starts) {
        // A dump at frame time f + 15 shows the frame at f.
        uint32_t dump = start + kTransMs / 2 + kFrameMs;
        dumps.push_back(dump);
        input += std::to_string(dump) + " dump " + std::to_string(dump) + ".png\n";
    }
    input += std::to_string(t + 1000) + " end\n";
    ASSERT_EQ(Run(input), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;

    RefImage bg1 = FromQip(kit::SceneBgImage(1), 800, 600);
    RefImage bg2 = FromQip(kit::SceneBgImage(2), 800, 600);
    std::vector<uint8_t> rule = kit::SceneRuleImage().pixels;
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        int kind = kKinds[i];
        const RefImage& oldPic = i % 2 == 0 ? bg1 : bg2;
        const RefImage& newPic = i % 2 == 0 ? bg2 : bg1;
        RefImage got = Dump(dumps[i]);
        EXPECT_FALSE(scenetest::SameImage(oldPic, got)) << "kind " << kind;
        EXPECT_FALSE(scenetest::SameImage(newPic, got)) << "kind " << kind;
        uint32_t elapsed = kTransMs / 2;
        int32_t p = StepAt(kind, elapsed);
        if (kind == 43) {
            ASSERT_LT(p, 128);
            EXPECT_TRUE(IsJitterOf(got, oldPic, p)) << "kind 43 at step " << p;
        } else {
            EXPECT_TRUE(scenetest::SameImage(ModelFrame(kind, elapsed, oldPic, newPic, rule), got))
                << "kind " << kind << " at step " << p;
        }
    }
}

// The demo's transition scene (demo/scripts/TRANS.tsa), called from a
// script of its own over the demo's pictures: it plays through without an
// error box and returns.
TEST(DemoTransitions, PlayAndReturn) {
    TempDir tmp;
    std::filesystem::create_directories(tmp / "game");
    const std::string built = std::string(TESSIVON_BUILD_DIR) + "/demo/";
    std::filesystem::copy_file(built + "game/CHIP.ARC", tmp / "game/CHIP.ARC");
    kit::Bytes trans;
    ASSERT_EQ(kit::ReadFileBytes(built + "qsc/TRANS.qsc", &trans), 1);
    kit::Bytes plain;
    std::string error;
    ASSERT_EQ(kit::AssembleScriptText("    OP_BG 160, 0, 0, 0, \"BG01\"\n"
                                      "    OP_TRANS 0, 0\n"
                                      "    OP_CALL_SCRIPT \"TRANS\"\n"
                                      "    OP_VAR 1, 1010, 0, 7\n"
                                      "idle:\n    OP_WAIT 10000\n    OP_WAIT 10000\n",
                                      &plain, &error),
              1)
        << error;
    kit::ArcTypeSource type{"qsc", {}};
    type.entries.push_back({"START", kit::RotateScript(plain)});
    type.entries.push_back({"TRANS", trans});
    ASSERT_EQ(kit::WriteFileBytes(tmp / "game/RIO.ARC", kit::BuildArc({type})), 1);
    kit::RegSection section;
    kit::SetInstallValues(section, 2, tmp / "game", tmp / "game");
    ASSERT_EQ(kit::WriteRegFile(tmp / "store.reg", section), 1);
    kit::WriteFileText(tmp / "input.txt", "15000 end\n");
    std::string cmd = "cd '" + tmp.path() +
                      "' && env TESSIVON_PLATFORM=headless TESSIVON_INPUT=input.txt"
                      " TESSIVON_REGISTRY='" +
                      (tmp / "store.reg") + "' XDG_RUNTIME_DIR='" + tmp.path() +
                      "' '" TESSIVON_BIN "' 2>err.txt";
    int status = std::system(cmd.c_str());
    std::string err = ReadText(tmp / "err.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    EXPECT_EQ(err.find("messagebox"), std::string::npos) << err;
    kit::Bytes sys;
    ASSERT_EQ(kit::ReadFileBytes(tmp / "game/savedata/save00", &sys), 1);
    EXPECT_EQ(kit::GetU16(sys, 20), 7); // v1010: set after the return
}

kit::PngImage ToPng(const RefImage& img) {
    kit::PngImage png;
    png.width = uint32_t(img.w);
    png.height = uint32_t(img.h);
    png.rgba.resize(img.px.size() * 4);
    for (size_t i = 0; i < img.px.size(); ++i) {
        png.rgba[4 * i] = uint8_t(img.px[i] >> 16);
        png.rgba[4 * i + 1] = uint8_t(img.px[i] >> 8);
        png.rgba[4 * i + 2] = uint8_t(img.px[i]);
        png.rgba[4 * i + 3] = 255;
    }
    return png;
}

TEST(KitTrans, DrawsOneStepThroughTheEnginesKernel) {
    TempDir tmp;
    RefImage oldPic(800, 600, 0), newPic = scenetest::Pattern(800, 600, 22);
    std::vector<uint8_t> rule(800 * 600);
    RefImage rulePic(800, 600);
    for (size_t i = 0; i < rule.size(); ++i) {
        rule[i] = uint8_t((i % 800) / 3 + i / 800);
        rulePic.px[i] = uint32_t(rule[i]) * 0x010101u;
    }
    std::string error;
    ASSERT_EQ(kit::WritePng(tmp / "old.png", ToPng(oldPic), &error), 1) << error;
    ASSERT_EQ(kit::WritePng(tmp / "new.png", ToPng(newPic), &error), 1) << error;
    ASSERT_EQ(kit::WritePng(tmp / "rule.png", ToPng(rulePic), &error), 1) << error;
    const std::string tool = std::string(TESSIVON_BUILD_DIR) + "/tools/tessivon-kit";
    struct Case {
        int kind, step;
        const char* options;
    } cases[] = {{1, 7, ""},   {8, 5, "--depth 24"},   {17, 0, ""}, {23, 128, "--rule rule.png"},
                 {32, 45, ""}, {36, 300, "--depth 32"}};
    for (const Case& c : cases) {
        std::string cmd = "cd '" + tmp.path() + "' && '" + tool + "' trans " +
                          std::to_string(c.kind) + " " + std::to_string(c.step) +
                          " old.png new.png out.png " + c.options + " 2>err.txt";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadText(tmp / "err.txt");
        kit::PngImage png;
        ASSERT_EQ(kit::ReadPng(tmp / "out.png", &png, &error), 1) << error;
        transmodel::ModelInput in;
        in.kind = c.kind;
        in.p = c.step;
        in.oldPic = &oldPic;
        in.newPic = &newPic;
        in.prevFrame = &oldPic;
        in.rule = &rule;
        EXPECT_TRUE(scenetest::SameImage(transmodel::Model(in), FromRgb(kit::RgbFromPng(png))))
            << "kind " << c.kind << " step " << c.step;
    }
    // A step past the kind's last, or a kind outside 0..45, is refused.
    for (const char* args : {"1 16 old.png new.png out.png", "46 0 old.png new.png out.png",
                             "25 3 old.png new.png", "25 3 old.png new.png out.png --depth 8"}) {
        std::string cmd =
            "cd '" + tmp.path() + "' && '" + tool + "' trans " + args + " 2>/dev/null";
        int status = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << args;
    }
}

} // namespace
