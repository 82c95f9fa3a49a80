// Settings stores as a game maker and the demo's player get them: a store
// the kit writes with the install values alone plays the demo aloud with
// its message window at the bottom of the screen; the store scripts/demo
// writes (scripts/demo-store) lets a right click open the popup menu and
// fills the settings screen's font box; an existing store keeps the
// player's own values.
#include <gtest/gtest.h>

#include <map>

#include "demo_run.h"
#include "kit/demo_art.h"
#include "kit/dialog_images.h"

namespace {

using namespace demorun;

const std::string kKit = std::string(TESSIVON_BUILD_DIR) + "/tools/tessivon-kit";
const std::string kDemoStore = std::string(TESSIVON_SOURCE_DIR) + "/scripts/demo-store";

// The settings screen's font-name box.
constexpr Rect kFontBox = {468, 60, 468 + 208, 60 + 28};

int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A value of the settings section of a store; false when it is missing.
bool StoredValue(const std::string& path, const std::string& name, kit::Bytes* bytes) {
    std::vector<kit::RegSection> sections;
    std::string error;
    EXPECT_EQ(kit::ParseRegText(ReadText(path), &sections, &error), 1) << path << ": " << error;
    const kit::RegSection* section = kit::FindRegSection(sections);
    const kit::RegValue* v = section ? kit::FindRegValue(*section, name) : nullptr;
    if (v == nullptr) {
        return false;
    }
    *bytes = v->bytes;
    return true;
}

// A number setting's first value; -1 when the store lacks it.
int32_t StoredNumber(const std::string& path, const std::string& name) {
    kit::Bytes bytes;
    return StoredValue(path, name, &bytes) && bytes.size() >= 4 ? int32_t(kit::GetU32(bytes, 0))
                                                                : -1;
}

std::string StoredText(const std::string& path, const std::string& name) {
    kit::Bytes bytes;
    return StoredValue(path, name, &bytes) ? std::string(bytes.begin(), bytes.end()) : "(none)";
}

// The pixels of a rectangle that differ from its commonest colour.
int CountOffColour(const kit::RgbImage& image, const Rect& r) {
    std::map<std::vector<uint8_t>, int> count;
    for (int32_t y = r.y0; y < r.y1; y++) {
        for (int32_t x = r.x0; x < r.x1; x++) {
            count[Crop(image, {x, y, x + 1, y + 1})]++;
        }
    }
    int most = 0, all = 0;
    for (const auto& [rgb, n] : count) {
        most = std::max(most, n);
        all += n;
    }
    return all - most;
}

class DemoStoreTest : public DemoRun {
  protected:
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(kKit)) << "the kit is not built"; }
    // Makes run n's folder, so that Run() keeps the store a test writes.
    std::string StoreOf(int n) {
        std::filesystem::create_directories(RunDir(n) + "/game");
        return RunDir(n) + "/store.reg";
    }
    std::string GameOf(int n) { return RunDir(n) + "/game"; }
    std::string DemoStore(int n, const std::string& more = "") {
        return "'" + kDemoStore + "' '" + kKit + "' '" + GameOf(n) + "' '" + StoreOf(n) + "'" +
               more + " >/dev/null";
    }
    // The words of the demo's settings sheet are on a dump: each word's
    // rectangle shows the sheet's colour under it as its commonest colour
    // and the word's ink in its strokes.
    int SettingsWordsShown(const kit::RgbImage& image) {
        kit::DemoArtSpec spec;
        std::string error;
        EXPECT_EQ(kit::ParseDemoArtSpec(
                      ReadText(std::string(TESSIVON_SOURCE_DIR) + "/demo/art/interface.txt"), &spec,
                      &error),
                  1)
            << error;
        int shown = 0;
        for (const kit::DemoArtText& w : kit::DemoArtTexts(spec)) {
            if (w.sheet != "cfg") {
                continue;
            }
            Rect r = {w.x, w.y, w.x + w.w, w.y + w.h};
            std::vector<uint8_t> ink = {uint8_t(w.ink >> 16), uint8_t(w.ink >> 8), uint8_t(w.ink)};
            std::vector<uint8_t> pixels = Crop(image, r);
            int inked = 0;
            for (size_t k = 0; k + 3 <= pixels.size(); k += 3) {
                inked += std::equal(ink.begin(), ink.end(), pixels.begin() + long(k));
            }
            shown += inked >= 8;
        }
        return shown;
    }
};

// The kit's store with no --set: the music and the voice are heard, and
// the message window stands where the demo's tests put it (the bottom of
// the screen), its first line as in a run with that position.
TEST_F(DemoStoreTest, TheKitsNewStorePlaysAloudWithTheWindowAtTheBottom) {
    ASSERT_EQ(Shell("'" + kKit + "' reg '" + StoreOf(1) + "' --install-type 2 --install-dir '" +
                    GameOf(1) + "' --install-src '" + GameOf(1) + "' >/dev/null"),
              0);
    Input input;
    input.Dump(kFirstMessageDone + 300, "message");
    input.Line(kFirstMessageDone + 600, "end");
    ASSERT_EQ(Run(1, input, kFirstMessageDone + 1000), 0) << err_;
    ASSERT_EQ(Run(2, input, kFirstMessageDone + 1000), 0) << err_;

    std::string wav = ReadText(RunDir(1) + "/sound.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_NE(wav.find_first_not_of('\0', 44), std::string::npos) << "the run was silent";
    kit::RgbImage got = Dump(1, "message");
    EXPECT_TRUE(NamePlateShown(got)) << "the message window is not at " << kWndX << "," << kWndY;
    EXPECT_TRUE(Crop(got, kTextLine0) == Crop(Dump(2, "message"), kTextLine0));
}

// The store scripts/demo writes for a first start: a right click on the
// story opens the popup menu, whose settings item shows the settings
// screen with the font's name in its box.
TEST_F(DemoStoreTest, TheDemosNewStoreOpensThePopupMenuOnARightClick) {
    ASSERT_EQ(Shell(DemoStore(1)), 0);
    EXPECT_EQ(StoredNumber(StoreOf(1), "RButtonMode"), 1);
    EXPECT_EQ(StoredNumber(StoreOf(1), "InstallType"), 2);
    EXPECT_EQ(StoredText(StoreOf(1), "InstallDir"), GameOf(1));
    EXPECT_EQ(StoredText(StoreOf(1), "FontName"), "IPAGothic");

    Input input;
    const uint32_t t = kFirstMessageDone + 600;
    input.Click(t, kFreeX, kFreeY, "right");
    int32_t x, y;
    kit::SysmenuItemCentre(3, &x, &y); // 設定
    input.Click(t + 800, x, y);
    input.Line(t + 1300, "move 790 590");
    input.Dump(t + 1800, "cfg");
    input.Line(t + 2000, "end");
    ASSERT_EQ(Run(1, input, t + 2500), 0) << err_;
    kit::RgbImage cfg = Dump(1, "cfg");
    EXPECT_GE(SettingsWordsShown(cfg), 10) << "the settings screen is not open";
    EXPECT_GE(
        CountOffColour(cfg, {kFontBox.x0 + 3, kFontBox.y0 + 3, kFontBox.x1 - 3, kFontBox.y1 - 3}),
        40)
        << "no font name in the box";
}

// An existing store keeps the player's values: scripts/demo points its
// install values at the game and adds nothing else; with --new-only it is
// left as it is.
TEST_F(DemoStoreTest, AnExistingDemoStoreKeepsThePlayersValues) {
    kit::RegSection section;
    kit::SetInstallValues(section, 0, "/old/clone/game", "/old/clone/game");
    ASSERT_EQ(kit::SetSettingNumbers(section, "RButtonMode", {0}), 1);
    ASSERT_EQ(kit::SetSettingNumbers(section, "MsgSpeed", {3}), 1);
    ASSERT_EQ(kit::WriteRegFile(StoreOf(1), section), 1);
    ASSERT_EQ(Shell(DemoStore(1)), 0);
    EXPECT_EQ(StoredNumber(StoreOf(1), "RButtonMode"), 0);
    EXPECT_EQ(StoredNumber(StoreOf(1), "MsgSpeed"), 3);
    EXPECT_EQ(StoredNumber(StoreOf(1), "InstallType"), 2);
    EXPECT_EQ(StoredText(StoreOf(1), "InstallDir"), GameOf(1));
    EXPECT_EQ(StoredText(StoreOf(1), "InstallSrc"), GameOf(1));
    EXPECT_EQ(StoredNumber(StoreOf(1), "Volume"), -1);
    EXPECT_EQ(StoredText(StoreOf(1), "FontName"), "(none)");

    ASSERT_EQ(kit::WriteRegFile(StoreOf(2), section), 1);
    std::string before = ReadText(StoreOf(2));
    ASSERT_EQ(Shell(DemoStore(2, " --new-only")), 0);
    EXPECT_EQ(ReadText(StoreOf(2)), before);
    // A new store with --new-only is written as without it.
    ASSERT_EQ(Shell(DemoStore(3, " --new-only")), 0);
    EXPECT_EQ(StoredNumber(StoreOf(3), "RButtonMode"), 1);
    EXPECT_EQ(StoredText(StoreOf(3), "InstallDir"), GameOf(3));
}

} // namespace
