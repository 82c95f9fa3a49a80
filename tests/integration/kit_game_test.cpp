// A game made as README says ("Your own game, step by step"), with the kit's
// command line alone: a short script assembled and packed, the kit's
// CHIP.ARC as `tessivon-kit chip OUT.ARC` writes it with no options, and an
// installer's store. Its interface must be one a person can play: the
// message window's buttons, the popup menu, the quit question, the save
// screen and the settings screen show their words, each where the kit's
// description puts it and readable; the test patterns (`chip --patterns`)
// show none of them.
#include <gtest/gtest.h>

#include "art_check.h"
#include "demo_run.h"
#include "game_run.h"
#include "lit_items.h"
#include "kit/demo_art.h"
#include "kit/dialog_images.h"
#include "kit/sel_images.h"

namespace {

using namespace artcheck;

const char* const kScript = R"(start:
    OP_BG 0, 0, 0, 0, "BG01"
    OP_TRANS 25, 300
    OP_NAMED_TEXT 1, 0, 0, "ミナ", "はじめまして。"
    OP_TEXT 2, 0, "これは小さなゲームです。"
    OP_END_GAME
)";

// A named question and a choice of two ways, one of them written with a
// half-width letter (an odd count of bytes).
const char* const kRiver = "川辺の道を歩いて行く";
const char* const kTown = "A棟へ";
const char* const kChoiceScript = R"(start:
    OP_BG 0, 0, 0, 0, "BG01"
    OP_TRANS 25, 300
    OP_NAMED_TEXT 1, 0, 0, "ミナ", "どちらへ行く？"
    OP_CHOICE 2
    .item 4, "川辺の道を歩いて行く", 0, 1, 6, river
    .item 5, "A棟へ", 0, 1, 6, town
river:
    OP_TEXT 2, 0, "川辺です。"
    OP_END_GAME
town:
    OP_TEXT 3, 0, "A棟です。"
    OP_END_GAME
)";

// The screens, each dumped once its fade is over, and the sheets whose words
// it shows.
struct Screen {
    const char* dump;
    std::vector<std::string> sheets;
};
const Screen kScreens[] = {
    {"message", {"msgwnd"}},
    {"menu", {"sysmenu"}},
    {"quit", {"yesno3"}},
    {"save", {"save", "save-labels", "save-tabs", "save-buttons"}},
    {"cfg", {"cfg", "cfg-choice13", "cfg-font", "cfg-mute"}},
};

class KitGameTest : public gamerun::GameRunTest {
  protected:
    // Runs tessivon-kit with args in the test's folder; its exit code.
    int Kit(const std::string& args) {
        std::string cmd = "cd '" + tmp_.path() + "' && '" + std::string(TESSIVON_BUILD_DIR) +
                          "/tools/tessivon-kit' " + args + " >>kit.txt 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The game folder, as README's commands make it.
    void MakeGame(const std::string& chipOptions, const char* script = kScript) {
        std::filesystem::create_directories(tmp_ / "game");
        ASSERT_EQ(kit::WriteFileText(tmp_ / "START.tsa", script), 1);
        ASSERT_EQ(Kit("asm START.tsa START.qsc"), 0) << demorun::ReadText(tmp_ / "kit.txt");
        ASSERT_EQ(Kit("arc game/RIO.ARC START.qsc"), 0) << demorun::ReadText(tmp_ / "kit.txt");
        ASSERT_EQ(Kit("chip game/CHIP.ARC" + chipOptions), 0)
            << demorun::ReadText(tmp_ / "kit.txt");
        ASSERT_EQ(Kit("reg store.reg --install-type 2 --install-dir '" + (tmp_ / "game") +
                      "' --install-src '" + (tmp_ / "game") + "'"),
                  0)
            << demorun::ReadText(tmp_ / "kit.txt");
    }
    // The player opens every screen of kScreens in turn from the first
    // message, with the store's right-click setting (0): Tab opens the popup
    // menu, Escape closes a question or a screen. The pointer rests where
    // it covers no word. Dumps are named prefix + the screen's name.
    std::string Input(const std::string& prefix) {
        demorun::Input in;
        auto item = [&](uint32_t at, int i) {
            int32_t x, y;
            kit::SysmenuItemCentre(i, &x, &y);
            in.Click(at, x, y);
        };
        auto rest = [&](uint32_t at, int32_t x, int32_t y) {
            in.Line(at, "move " + std::to_string(x) + " " + std::to_string(y));
        };
        rest(1000, 400, 100);
        in.Dump(1500, prefix + "message");
        in.Key(1700, "tab");
        rest(2200, 740, 300);
        in.Dump(2500, prefix + "menu");
        item(2800, 5); // ゲーム終了: the quit question
        rest(3300, 740, 300);
        in.Dump(3600, prefix + "quit");
        in.Key(3800, "escape");
        in.Key(4300, "tab");
        item(4900, 1); // セーブ: the save screen
        rest(5400, 740, 300);
        in.Dump(5700, prefix + "save");
        in.Key(5900, "escape");
        in.Key(6400, "tab");
        item(7000, 3); // 設定: the settings screen
        rest(7500, 790, 590);
        in.Dump(7800, prefix + "cfg");
        return in.text;
    }
};

// Every place of a screen where a sheet writes a word shows one of the words
// it can write there (a save screen's label shows its first page's, a mute
// button its state's), in the kit's words, at a contrast ratio of at least
// 4.5:1. The same places of the pattern archive show no word at all.
TEST_F(KitGameTest, TheDefaultChipShowsItsInterfaceInWords) {
    ASSERT_NO_FATAL_FAILURE(MakeGame(""));
    ASSERT_EQ(Run(Input("words-")), 0) << err_;
    ASSERT_NO_FATAL_FAILURE(MakeGame(" --patterns"));
    ASSERT_EQ(Run(Input("patterns-")), 0) << err_;

    kit::DemoArtSpec spec;
    std::string error;
    ASSERT_EQ(kit::ParseArtOverKit("", &spec, &error), 1) << error;
    std::vector<kit::DemoArtText> words = kit::DemoArtTexts(spec);
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.dump);
        std::vector<kit::DemoArtText> on;
        for (const kit::DemoArtText& w : words) {
            if (std::find(screen.sheets.begin(), screen.sheets.end(), w.sheet) !=
                screen.sheets.end()) {
                on.push_back(w);
            }
        }
        ASSERT_FALSE(on.empty());
        kit::RgbImage shown = Dump(std::string("words-") + screen.dump + ".png");
        kit::RgbImage pattern = Dump(std::string("patterns-") + screen.dump + ".png");
        ASSERT_EQ(shown.width, 800);
        ASSERT_EQ(pattern.width, 800);
        std::vector<bool> drawn(on.size());
        for (size_t i = 0; i < on.size(); i++) {
            kit::RefLine ref;
            drawn[i] = WordDrawn(CompareWord(shown, on[i], &ref), ref);
            EXPECT_FALSE(WordDrawn(CompareWord(pattern, on[i], &ref), ref))
                << "\"" << on[i].text << "\" of " << on[i].sheet << " on the test patterns";
            Measure m = MeasureWord(shown, on[i], 4.5);
            EXPECT_GE(m.ratio, 4.5) << "\"" << on[i].text << "\" of " << on[i].sheet;
            EXPECT_GE(m.strokes, 8) << "\"" << on[i].text << "\" of " << on[i].sheet;
        }
        for (size_t i = 0; i < on.size(); i++) {
            bool placeShown = false;
            for (size_t j = 0; j < on.size(); j++) {
                bool overlap = on[i].sheet == on[j].sheet && on[i].y == on[j].y &&
                               on[i].x < on[j].x + on[j].w && on[j].x < on[i].x + on[i].w;
                placeShown = placeShown || (overlap && drawn[j]);
            }
            EXPECT_TRUE(placeShown) << "\"" << on[i].text << "\" of " << on[i].sheet << " at "
                                    << on[i].x << "," << on[i].y << ": no word there";
        }
    }
}

// The choice rows of the kit's CHIP.ARC: each text's ink is centred on its
// bar's visible extent, unlit and lit by the keys, and the lit row stands
// out from the same row unlit.
TEST_F(KitGameTest, TheChoicesTextsSitOnTheirBarsCentresAndTheLitRowStandsOut) {
    ASSERT_NO_FATAL_FAILURE(MakeGame("", kChoiceScript));
    demorun::Input in;
    in.Key(2000, "return"); // the question answered with a key: no row lit
    in.Dump(2700, "choice");
    in.Key(2800, "down");
    in.Dump(3100, "lit");
    in.Key(3300, "down");
    in.Dump(3600, "lit2");
    ASSERT_EQ(Run(in.text), 0) << err_;

    const kit::DemoPalette p = demorun::ArtPalette();
    kit::RgbImage unlit = Dump("choice.png"), lit = Dump("lit.png"), lit2 = Dump("lit2.png");
    const int32_t x = demorun::kRowX;
    const uint32_t litFill = kit::DemoSelLitFill(p);
    const ChoiceRowCase rows[] = {
        {"row 1", unlit, x, demorun::RowTopY(0), p.button, p.panelEdge, kRiver},
        {"row 2 (odd bytes)", unlit, x, demorun::RowTopY(1), p.button, p.panelEdge, kTown},
        {"row 1 lit", lit, x, demorun::RowTopY(0), litFill, p.hoverInk, kRiver},
        {"row 2 lit", lit2, x, demorun::RowTopY(1), litFill, p.hoverInk, kTown},
    };
    for (const ChoiceRowCase& r : rows) {
        ExpectTextCentredOnBar(r);
    }
    for (int32_t r = 0; r < 2; r++) {
        LitMeasure m =
            MeasureLit(r == 0 ? lit : lit2, unlit,
                       {x, demorun::RowTopY(r), int32_t(kit::kSelBarW), int32_t(kit::kSelRowH)});
        EXPECT_TRUE(m.Plain()) << "row " << r + 1 << ": fill " << m.fill << ", frame " << m.frame;
    }
}

// Every lit item of the kit's screens, the save screen's rows lit by the
// keys among them, stands out from its unlit look by a lighter fill or a
// frame of at least 1.5:1.
TEST_F(KitGameTest, EveryLitItemStandsOutFromItsUnlitLook) {
    ASSERT_NO_FATAL_FAILURE(MakeGame(""));
    demorun::Input in;
    std::vector<lititems::LitCase> cases =
        lititems::AddLitItemSteps(&in, 1500, demorun::kWndX, demorun::kWndY, "");
    ASSERT_EQ(Run(in.text), 0) << err_;
    for (const lititems::LitCase& c : cases) {
        LitMeasure m = MeasureLit(Dump(c.lit + ".png"), Dump(c.unlit + ".png"), c.box);
        EXPECT_TRUE(m.Plain()) << c.what << ": fill " << m.fill << ", frame " << m.frame;
    }
}

} // namespace
