// Whole runs: the demo game's sound through the program itself (headless,
// TESSIVON_AUDIO), and the sdl backend's output on SDL's fallback driver.
#include "platform/plat_clock.h"
#include "platform/plat_sound.h"
#include "snd_fixture.h"
#include "sound/sndmgr.h"

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

namespace {

using sndtest::FrameAt;

TEST(SndDemoRun, TheDemoPlaysItsMusicAndChime) {
    testutil::TempDir tmp;
    std::string built = std::string(TESSIVON_BUILD_DIR) + "/demo/game";
    std::filesystem::create_directories(tmp / "game");
    for (const char* f : {"RIO.ARC", "CHIP.ARC", "bgm.arc", "se.arc"}) {
        ASSERT_TRUE(std::filesystem::exists(built + "/" + f)) << f;
        std::filesystem::copy_file(built + "/" + f, tmp / (std::string("game/") + f));
    }
    kit::RegSection section;
    kit::SetInstallValues(section, 2, tmp / "game", tmp / "game");
    kit::SetSettingNumbers(section, "Volume", {1000, 1000, 1000, 1000});
    ASSERT_EQ(kit::WriteRegFile(tmp / "store.reg", section), 1);
    kit::Bytes wavs[2];
    for (kit::Bytes& bytes : wavs) {
        std::string cmd =
            "cd '" + tmp.path() +
            "' && env TESSIVON_PLATFORM=headless TESSIVON_RUN_MS=3000 TESSIVON_REGISTRY='" +
            (tmp / "store.reg") + "' XDG_RUNTIME_DIR='" + tmp.path() + "' TESSIVON_AUDIO='" +
            (tmp / "out.wav") + "' '" TESSIVON_BIN "' 2>'" + (tmp / "err.txt") + "'";
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        ASSERT_EQ(kit::ReadFileBytes(tmp / "out.wav", &bytes), 1);
    }
    EXPECT_TRUE(wavs[0] == wavs[1]) << "two runs gave different audio";
    sndtest::Wav w;
    ASSERT_TRUE(sndtest::ReadWav(tmp / "out.wav", &w));
    // The run lasts three seconds of the demo's opening (its story would wait
    // for a player), plus set-up.
    ASSERT_GT(w.Frames(), FrameAt(1400));
    // The chime (1047 Hz) over the first notes of the theme (262 Hz), both from the start.
    EXPECT_GT(sndtest::Tone(w, FrameAt(20), FrameAt(110), 1047), 5000);
    EXPECT_GT(sndtest::Tone(w, FrameAt(20), FrameAt(380), 262), 5000);
    EXPECT_GT(sndtest::Tone(w, FrameAt(420), FrameAt(780), 330), 5000);
}

struct SndSdl : ::testing::Test {
    void TearDown() override {
        PlatShutdown();
        unsetenv("SDL_AUDIODRIVER");
        setenv("TESSIVON_PLATFORM", "headless", 1);
    }
};

// A machine without a sound device: SDL's dummy driver takes the output and
// the buffers play (their cursors move in real time), silently. The device
// opens on its own thread, so its message comes once the buffers play.
TEST_F(SndSdl, WithoutAnAudioDeviceTheDummyDriverPlays) {
    PlatShutdown();
    setenv("TESSIVON_PLATFORM", "sdl", 1);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    PlatInit();
    ::testing::internal::CaptureStderr();
    PlatSoundDevice* device = nullptr;
    int status = PlatOpenSoundDevice(PLAT_SOUND_OUTPUT, &device);
    if (status != 0) {
        std::string err = ::testing::internal::GetCapturedStderr();
        FAIL() << status << ": " << err;
    }
    PlatSoundBuffer* b = PlatCreateSoundBuffer(device, 2, 44100, 176400 * 4, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(PlatPlaySoundBuffer(b), 1);
    uint32_t start = PlatGetTime();
    while (PlatGetSoundPlayCursor(b) == 0 && PlatGetTime() - start < 3000) {
        PlatSleep(10);
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("dummy"), std::string::npos) << err;
    EXPECT_GT(PlatGetSoundPlayCursor(b), 0u);
    PlatReleaseSoundBuffer(b);
    PlatCloseSoundDevice(device);
}

// SDL's ALSA driver on a device name ALSA does not know (as with no sound
// card): the library's own error lines are held back, and only the one notice
// that the dummy driver takes over reaches standard error.
TEST_F(SndSdl, TheSoundLibrarysOwnErrorsStayOffTheTerminal) {
    PlatShutdown();
    setenv("TESSIVON_PLATFORM", "sdl", 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "tessivon-no-such-device", 1);
    PlatInit();
    ::testing::internal::CaptureStderr();
    PlatSoundDevice* device = nullptr;
    int status = PlatOpenSoundDevice(PLAT_SOUND_OUTPUT, &device);
    PlatSoundBuffer* b = status == 0 ? PlatCreateSoundBuffer(device, 2, 44100, 176400, 0) : nullptr;
    if (b != nullptr) {
        PlatPlaySoundBuffer(b); // once it plays, the device has been opened
        uint32_t start = PlatGetTime();
        while (PlatGetSoundPlayCursor(b) == 0 && PlatGetTime() - start < 3000) {
            PlatSleep(10);
        }
        PlatReleaseSoundBuffer(b);
    }
    if (device != nullptr) {
        PlatCloseSoundDevice(device);
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    unsetenv("AUDIODEV");
    ASSERT_EQ(status, 0) << err;
    if (err.find("ALSA") == std::string::npos) {
        GTEST_SKIP() << "SDL has no ALSA driver here: " << err;
    }
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    EXPECT_NE(err.find("using SDL's dummy audio driver"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

} // namespace
