// The demo's interface sheets as a player sees them: every word the sheets
// carry is measured on headless dumps of the demo, with each screen open,
// and must stand out from what lies under it by a contrast ratio of at least
// 4.5:1, computed as WCAG computes it from relative luminance.
#include <gtest/gtest.h>

#include "art_check.h"
#include "demo_run.h"
#include "lit_items.h"
#include "kit/demo_art.h"
#include "kit/dialog_images.h"
#include "kit/fx_images.h"
#include "kit/saveload_images.h"
#include "kit/sel_images.h"

namespace {

using namespace demorun;
using namespace artcheck;

// The demo's interface sheet description, as the build reads it.
void ReadDemoArtSpec(kit::DemoArtSpec* spec) {
    std::string error;
    kit::Bytes bytes;
    ASSERT_EQ(
        kit::ReadFileBytes(std::string(TESSIVON_SOURCE_DIR) + "/demo/art/interface.txt", &bytes),
        1);
    ASSERT_EQ(kit::ParseArtOverKit(std::string(bytes.begin(), bytes.end()), spec, &error), 1)
        << error;
}

class DemoArtTest : public DemoRun {
  protected:
    void MenuItem(Input* in, uint32_t at, int i) {
        int32_t x, y;
        kit::SysmenuItemCentre(i, &x, &y);
        in->Click(at, x, y);
    }
};

// The screens, each dumped once its fade is over, and the sheets whose words
// it shows.
struct Shot {
    const char* dump;
    std::vector<std::string> sheets;
    int32_t shiftY = 0; // the words lie this much lower (the NEW mark's row)
};

TEST_F(DemoArtTest, EveryWordOnTheInterfaceSheetsReadsAtContrastFourAndAHalf) {
    Input in;
    // Around the first message (whole from kFirstMessageDone): the popup
    // menu with an item hovered, the title and quit questions, the save
    // screen with two saves and the overwrite question, the backlog, the
    // load screen's auto/quick page and the settings screen.
    const int32_t kQuiet = 740, kQuietY = 300; // a point of no control on any screen
    in.Dump(12000, "message");
    in.Key(12300, "tab");
    in.Line(12900, "move 400 286");
    in.Dump(13200, "menu");
    MenuItem(&in, 13500, 4);
    in.Line(14000, "move " + std::to_string(kQuiet) + " " + std::to_string(kQuietY));
    in.Dump(14300, "yesno2");
    in.Key(14500, "escape");
    in.Key(15000, "tab");
    MenuItem(&in, 15600, 5);
    in.Line(16100, "move " + std::to_string(kQuiet) + " " + std::to_string(kQuietY));
    in.Dump(16400, "yesno3");
    in.Key(16600, "escape");
    in.Key(17000, "tab");
    MenuItem(&in, 17600, 1);
    in.Click(18600, 430, 77);
    in.Click(19600, 430, 213);
    in.Line(20300, "move " + std::to_string(kQuiet) + " " + std::to_string(kQuietY));
    in.Dump(20600, "save");
    in.Click(21000, 430, 77);
    in.Line(21500, "move " + std::to_string(kQuiet) + " " + std::to_string(kQuietY));
    in.Dump(21800, "yesno1");
    in.Key(22000, "escape");
    in.Key(22500, "escape");
    in.Key(23000, "left");
    in.Dump(23800, "blog");
    in.Key(24000, "escape");
    in.Key(24500, "tab");
    MenuItem(&in, 25100, 2);
    in.Line(25500, "move " + std::to_string(kQuiet) + " " + std::to_string(kQuietY));
    in.Dump(25800, "loadnew"); // the NEW mark on the newest save, No.02
    in.Click(26000, 386, 584);
    in.Line(26400, "move " + std::to_string(kQuiet) + " " + std::to_string(kQuietY));
    in.Dump(26800, "load");
    in.Key(27000, "escape");
    in.Key(27500, "tab");
    MenuItem(&in, 28100, 3);
    in.Line(28800, "move 790 590");
    in.Dump(29100, "cfg");
    ASSERT_EQ(Run(1, in, 29500), 0) << err_;

    kit::DemoArtSpec spec;
    ASSERT_NO_FATAL_FAILURE(ReadDemoArtSpec(&spec));
    std::vector<kit::DemoArtText> words = kit::DemoArtTexts(spec);
    ASSERT_FALSE(words.empty());

    const double kNeed = 4.5;
    const Shot shots[] = {
        {"message", {"msgwnd"}},
        {"menu", {"sysmenu"}},
        {"yesno2", {"yesno2"}},
        {"yesno3", {"yesno3"}},
        {"save", {"save", "save-labels", "save-tabs", "save-buttons"}},
        {"yesno1", {"yesno1"}},
        {"blog", {"blog"}},
        {"loadnew", {"new"}, int32_t(kit::kSlRowPitch)},
        {"load", {"load", "load-labels", "load-tabs", "load-buttons"}},
        {"cfg", {"cfg", "cfg-choice13", "cfg-font", "cfg-mute"}},
    };
    for (const Shot& shot : shots) {
        kit::RgbImage img = Dump(1, shot.dump);
        ASSERT_EQ(img.width, 800);
        int measured = 0;
        for (kit::DemoArtText w : words) {
            if (std::find(shot.sheets.begin(), shot.sheets.end(), w.sheet) == shot.sheets.end()) {
                continue;
            }
            w.y += shot.shiftY;
            Measure m = MeasureWord(img, w, kNeed);
            EXPECT_GE(m.ratio, kNeed) << shot.dump << ": \"" << w.text << "\" of " << w.sheet
                                      << " at " << w.x << "," << w.y;
            // A word is there: its strokes cover some pixels (a "1" about ten).
            EXPECT_GE(m.strokes, 8) << shot.dump << ": \"" << w.text << "\" of " << w.sheet
                                    << " at " << w.x << "," << w.y;
            measured++;
        }
        EXPECT_GT(measured, 0) << shot.dump;
    }
    // The rows' own text, which the screen writes over the sheet's cards in
    // the colours of manual, auto and quick saves: each row's date (the
    // empty rows' dashes too, 7 x 14 cells at (514, 28 + 136r)).
    for (const char* dump : {"save", "load"}) {
        kit::RgbImage img = Dump(1, dump);
        for (int32_t r = 0; r < 4; r++) {
            kit::DemoArtText date{"rows", "date", 514, 28 + 136 * r, 70, 14, 0, 0};
            Measure m = MeasureWord(img, date, kNeed);
            EXPECT_GE(m.ratio, kNeed) << dump << ": row " << r + 1 << "'s date";
            EXPECT_GE(m.strokes, 8) << dump << ": row " << r + 1 << "'s date";
        }
    }
}

// A click that opens a question glides the pointer to the engine's fixed
// point; the demo's sheet puts いいえ there, so each of the three questions
// opens with the pointer on a lit いいえ and はい unlit.
TEST_F(DemoArtTest, EveryQuestionOpenedByAClickHasThePointerOnALitNo) {
    Input in;
    in.Key(12300, "tab");
    MenuItem(&in, 13500, 4);
    in.Dump(14300, "title");
    in.Key(14500, "escape");
    in.Key(15000, "tab");
    MenuItem(&in, 15600, 5);
    in.Dump(16400, "quit");
    in.Key(16600, "escape");
    in.Key(17000, "tab");
    MenuItem(&in, 17600, 1);
    in.Click(18600, 430, 77); // the first row saved
    in.Click(19600, 430, 77); // and asked to be overwritten
    in.Dump(20400, "overwrite");
    ASSERT_EQ(Run(1, in, 20600), 0) << err_;

    kit::DemoArtSpec spec;
    ASSERT_NO_FATAL_FAILURE(ReadDemoArtSpec(&spec));
    const kit::DemoPalette palette = kit::DemoPaletteOf(spec);

    int32_t x, y, w, h;
    kit::DemoYesnoButtonRect(1, &x, &y, &w, &h);
    EXPECT_TRUE(kit::kDemoYesnoGlideX >= x && kit::kDemoYesnoGlideX < x + w &&
                kit::kDemoYesnoGlideY >= y && kit::kDemoYesnoGlideY < y + h)
        << "the glide ends outside いいえ";
    for (const char* dump : {"title", "quit", "overwrite"}) {
        kit::RgbImage img = Dump(1, dump);
        ASSERT_EQ(img.width, 800) << dump;
        // Inside each button's face, clear of its edge, its label and the
        // pointer (which stands right of and below the glide point).
        for (int b = 0; b < 2; b++) {
            kit::DemoYesnoButtonRect(b, &x, &y, &w, &h);
            uint32_t want = b == 1 ? palette.hover : palette.button;
            EXPECT_EQ(PixelOf(img, x + 6, y + 6), want)
                << dump << ": " << (b == 1 ? "いいえ is not lit" : "はい is lit");
        }
    }
}

// The choice's two rows: each text's ink is centred on its bar's visible
// extent (the bar is the row picture's left kSelBarW pixels, centred where
// the engine centres the text), unlit and lit by the keys; and the lit row
// stands out from the unlit look of the same row.
TEST_F(DemoArtTest, TheChoicesTextsSitOnTheirBarsCentresAndTheLitRowStandsOut) {
    Input in;
    // Messages answered with Enter: the list opens with no row lit.
    in.Story(1, true, 0, 0, kChoiceStep);
    const uint32_t at = kStory[kChoiceStep].at;
    in.Dump(at - 300, "choice");
    in.Key(at - 200, "down");
    in.Dump(at, "lit");
    ASSERT_EQ(Run(1, in, at + 100), 0) << err_;

    const kit::DemoPalette p = DemoArtPalette();
    // The two ways of demo/scripts/START.tsa.
    const char* const kDay = "昼の川辺へ";
    const char* const kNight = "夜の町へ";
    kit::RgbImage unlit = Dump(1, "choice"), lit = Dump(1, "lit");
    const ChoiceRowCase rows[] = {
        {"row 1", unlit, kRowX, RowTopY(0), p.button, p.panelEdge, kDay},
        {"row 2", unlit, kRowX, RowTopY(1), p.button, p.panelEdge, kNight},
        {"row 1 lit", lit, kRowX, RowTopY(0), kit::DemoSelLitFill(p), p.hoverInk, kDay},
        {"row 2 beside it", lit, kRowX, RowTopY(1), p.button, p.panelEdge, kNight},
    };
    for (const ChoiceRowCase& r : rows) {
        ExpectTextCentredOnBar(r);
    }
    LitMeasure m =
        MeasureLit(lit, unlit, {kRowX, RowTopY(0), int32_t(kit::kSelBarW), int32_t(kit::kSelRowH)});
    EXPECT_TRUE(m.Plain()) << "fill " << m.fill << ", frame " << m.frame;
}

// Every lit item of the screens, lit by the keys where they light it (the
// popup menu, the question, the save rows, the settings screen) or under the
// pointer, stands out from its unlit look by a lighter fill or a frame of
// at least 1.5:1.
TEST_F(DemoArtTest, EveryLitItemStandsOutFromItsUnlitLook) {
    Input in;
    std::vector<lititems::LitCase> cases =
        lititems::AddLitItemSteps(&in, kFirstMessageDone + 600, kWndX, kWndY, "");
    ASSERT_EQ(Run(1, in, kFirstMessageDone + 600 + lititems::kLitItemsMs), 0) << err_;
    for (const lititems::LitCase& c : cases) {
        LitMeasure m = MeasureLit(Dump(1, c.lit), Dump(1, c.unlit), c.box);
        EXPECT_TRUE(m.Plain()) << c.what << ": fill " << m.fill << ", frame " << m.frame;
    }
}

// The doors chapter asks for a door on the floor below the doors, in two
// lines that read at the same contrast.
TEST_F(DemoArtTest, TheDoorsPromptReadsAtContrastFourAndAHalf) {
    Input in;
    in.Story(1, false);
    in.Dump(kFxDoorsFrom + 300, "doors");
    ASSERT_EQ(Run(1, in, kFxDoorsFrom + 400), 0) << err_;
    kit::RgbImage img = Dump(1, "doors");
    ASSERT_EQ(img.width, 800);
    const struct {
        const char* text;
        int32_t y, h;
    } lines[] = {{kit::kDoorsPrompt, int32_t(kit::kDoorsPromptY), 22},
                 {kit::kDoorsHowTo, int32_t(kit::kDoorsPromptY) + 30, 16}};
    for (const auto& line : lines) {
        kit::DemoArtText t{"doors", line.text, 100, line.y, 600, line.h, 0, 0};
        Measure m = MeasureWord(img, t, 4.5);
        EXPECT_GE(m.ratio, 4.5) << line.text;
        EXPECT_GE(m.strokes, 200) << line.text;
    }
}

} // namespace

namespace {

// The selected door wears a light ring: the keys' selection moves it from
// the left door to the right one, and it goes once the door is picked.
TEST_F(DemoArtTest, TheSelectedDoorWearsARingThatFollowsTheKeys) {
    Input in;
    in.Story(2, true); // Down at -300 selects the left door, Right at -150 the right one
    const uint32_t pick = kStory[kRegionStep].at;
    in.Dump(pick - 400, "none");
    in.Dump(pick - 200, "left");
    in.Dump(pick - 50, "right");
    in.Dump(pick + 150, "picked");
    ASSERT_EQ(Run(1, in, pick + 200), 0) << err_;
    // The ring's colour at a point of the middle of its band, for the door
    // whose left edge is at doorX.
    auto ringAt = [](uint32_t doorX, uint32_t x, uint32_t y) {
        uint32_t a = kit::DoorsPixel(x, y), out = 0;
        uint32_t w = kit::MaskAlphaRef(kit::DoorSelMask(x - (doorX - kit::kDoorSelInset),
                                                        y - (kit::kDoorY0 - kit::kDoorSelInset)));
        for (int sh = 0; sh < 24; sh += 8) {
            out |=
                uint32_t(kit::BlendChannelRef((a >> sh) & 0xFF, (kit::kDoorSelRgb >> sh) & 0xFF, w))
                << sh;
        }
        return out;
    };
    const uint32_t band = kit::kDoorSelRing / 2, y = 300;
    const uint32_t leftX = kit::kDoorLeftX0 - kit::kDoorSelInset + band;
    const uint32_t rightX = kit::kDoorRightX0 - kit::kDoorSelInset + band;
    const struct {
        const char* dump;
        bool left, right;
    } cases[] = {{"none", false, false},
                 {"left", true, false},
                 {"right", false, true},
                 {"picked", false, false}};
    for (const auto& c : cases) {
        kit::RgbImage img = Dump(1, c.dump);
        uint32_t l = PixelOf(img, int32_t(leftX), int32_t(y));
        uint32_t r = PixelOf(img, int32_t(rightX), int32_t(y));
        EXPECT_EQ(l, c.left ? ringAt(kit::kDoorLeftX0, leftX, y) : kit::DoorsPixel(leftX, y))
            << c.dump << ": the left door's ring";
        EXPECT_EQ(r, c.right ? ringAt(kit::kDoorRightX0, rightX, y) : kit::DoorsPixel(rightX, y))
            << c.dump << ": the right door's ring";
    }
}

} // namespace
