// A game maker's scene made with the kit's command line alone: scripts
// assembled and packed, pictures turned into image files, the kit's CHIP.ARC
// with them added, an installer's store; then played headless. Shared by the
// tests that play what `tessivon-kit ops` says.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "demo_run.h"
#include "game_run.h"
#include "kit/png.h"

namespace kitscene {

class KitSceneTest : public gamerun::GameRunTest {
  protected:
    // Runs a kit command as the game maker does; its exit status.
    int Kit(const std::string& args) {
        std::string command = std::string(TESSIVON_BUILD_DIR) + "/tools/tessivon-kit " + args +
                              " >>'" + (tmp_ / "kit.txt") + "' 2>&1";
        return WEXITSTATUS(std::system(command.c_str()));
    }
    std::string KitOutput() { return demorun::ReadText(tmp_ / "kit.txt"); }
    std::string Work() {
        std::filesystem::create_directories(tmp_ / "work");
        return tmp_ / "work";
    }
    // work/NAME.qip from the picture and, with a mask, work/NAME.msk from its
    // alpha (`tessivon-kit qip` and `msk`); the files for `chip`, each after a
    // space.
    std::string MakePicture(const std::string& name, const kit::PngImage& picture, bool mask) {
        const std::string png = Work() + "/" + name + ".png";
        std::string error;
        EXPECT_EQ(kit::WritePng(png, picture, &error), 1) << error;
        std::string files = " " + Work() + "/" + name + ".qip";
        EXPECT_EQ(Kit("qip" + files + " " + png), 0) << KitOutput();
        if (mask) {
            files += " " + Work() + "/" + name + ".msk";
            EXPECT_EQ(Kit("msk " + Work() + "/" + name + ".msk " + png), 0) << KitOutput();
        }
        return files;
    }
    // The game of the scripts (file names without .tsa) with the kit's
    // CHIP.ARC and `chipFiles` in it, and an installer's store.
    void MakeGame(const std::map<std::string, std::string>& scripts,
                  const std::string& chipFiles = "") {
        std::filesystem::create_directories(tmp_ / "game");
        const std::string game = tmp_ / "game";
        const std::string work = Work();
        std::string qsc;
        for (const auto& [name, source] : scripts) {
            ASSERT_EQ(kit::WriteFileText(work + "/" + name + ".tsa", source), 1);
            ASSERT_EQ(Kit("asm " + work + "/" + name + ".tsa " + work + "/" + name + ".qsc"), 0)
                << KitOutput();
            qsc += " " + work + "/" + name + ".qsc";
        }
        for (const std::string& args : {
                 "arc " + game + "/RIO.ARC" + qsc,
                 "chip " + game + "/CHIP.ARC" + chipFiles,
                 "reg " + (tmp_ / "store.reg") + " --install-type 2 --install-dir " + game +
                     " --install-src " + game,
             }) {
            ASSERT_EQ(Kit(args), 0) << args << "\n" << KitOutput();
        }
    }
};

// A picture of one colour, opaque.
inline kit::PngImage FlatPicture(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
    kit::PngImage png;
    png.width = width;
    png.height = height;
    png.hasAlpha = true;
    png.rgba.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < png.rgba.size(); i += 4) {
        png.rgba[i] = r;
        png.rgba[i + 1] = g;
        png.rgba[i + 2] = b;
        png.rgba[i + 3] = 255;
    }
    return png;
}

// The red, green and blue of a dumped frame's pixel.
struct Rgb {
    int32_t r, g, b;
};
inline Rgb PixelAt(const kit::RgbImage& image, int32_t x, int32_t y) {
    size_t k = (size_t(y) * image.width + size_t(x)) * 3;
    return {image.rgb[k], image.rgb[k + 1], image.rgb[k + 2]};
}
// Whether two colours differ by at most `tolerance` in every channel.
inline bool Near(const Rgb& a, const Rgb& b, int32_t tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}
inline std::string Describe(const Rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

} // namespace kitscene
