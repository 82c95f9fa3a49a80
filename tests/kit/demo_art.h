// The designed interface sheets: the message window's buttons, the popup
// menu, the yes/no questions, the save and load screens, the settings
// screen, the backlog, the NEW mark and the choice rows, drawn in one
// palette with words rendered by FreeType from IPAGothic. The words and the
// colours come from a small description: the kit's own
// (tests/kit/interface.txt, built in, what `tessivon-kit chip` draws by
// default) with a game's read over it, as the demo's
// (demo/art/interface.txt). The layouts are the ones the game's
// screens read (image counts, roles, cells, masks and hit masks), so the
// game reads these sheets as it reads any game's.
//
// The kit's own pattern sheets (kit/ui_images.h and the others) stay as they
// are for the tests that find their cells by colour (`chip --patterns`).
#pragma once
#include "kit/dialog_images.h"
#include "kit/qip.h"
#include "kit/ui_images.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kit {

// The description: "key = value" lines, '#' comments. Colours are written
// as RRGGBB; every other value is UTF-8 text.
struct DemoArtSpec {
    std::map<std::string, std::string> values;
    // The value of key, or fallback when the description has none.
    std::string Text(const std::string& key, const std::string& fallback = "") const;
    uint32_t Colour(const std::string& key, uint32_t fallback) const;
};
// Reads a description into *out, over the values it holds (a key given
// again replaces them). 1, or 0 with *error naming the line.
int ParseDemoArtSpec(const std::string& text, DemoArtSpec* out, std::string* error);

// The kit's own description, built in from tests/kit/interface.txt: every
// word of every sheet and a neutral palette.
extern const char* const kKitArtDescription;
// The kit's description with text (a game's own, possibly empty) read over
// it, so that text needs only the words and colours it changes. 1, or 0
// with *error naming the line of text.
int ParseArtOverKit(const std::string& text, DemoArtSpec* out, std::string* error);

// The palette every sheet shares.
struct DemoPalette {
    uint32_t panel, panelEdge, ink, title;
    uint32_t button, buttonInk, hover, hoverInk, chosen, chosenInk, off, offInk;
};
DemoPalette DemoPaletteOf(const DemoArtSpec& spec);

// A lit row (a save or load row, a choice under the pointer or the keys)
// wears a frame of this many pixels in the hover ink, where an unlit one has
// a one-pixel edge: a keyboard player sees at once where Enter goes.
constexpr uint32_t kDemoLitFrame = 3;
// The fill of a lit choice row: halfway from the button colour to the hover
// colour (a read choice's pale text keeps its contrast on it). The unlit
// rows are in the button colour; both are the left kSelBarW pixels of the
// row pictures (kit/sel_images.h).
uint32_t DemoSelLitFill(const DemoPalette& p);

// The designed message-window buttons: where button b (1..7) lies inside
// the 616 x 182 window.
constexpr uint32_t kDemoMsgBtnW = 52, kDemoMsgBtnH = 18, kDemoMsgBtnY = 160;
constexpr uint32_t kDemoMsgBtnX0 = 212, kDemoMsgBtnStep = 56;

// The yes/no questions: the base is kYesnoW x kDemoYesnoH at the dialog's
// place (kYesnoX, kYesnoY), the question written from kDemoYesnoTextY down,
// the two kYesnoBtnW x kYesnoBtnH buttons at kDemoYesnoBtnY, はい at
// kYesnoYesX and いいえ at kYesnoNoX. The pointer's glide as a click opens a
// question ends at (kDemoYesnoGlideX, kDemoYesnoGlideY), which lies inside
// いいえ, so the safer answer is the one lit under the pointer.
constexpr uint32_t kDemoYesnoH = 122, kDemoYesnoTextY = 22, kDemoYesnoBtnY = 60;
constexpr int32_t kDemoYesnoGlideX = 440, kDemoYesnoGlideY = 308;
// The screen rectangle of button b (0 はい, 1 いいえ) of a demo question.
inline void DemoYesnoButtonRect(int b, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    *x = kYesnoX + int32_t(b == 0 ? kYesnoYesX : kYesnoNoX);
    *y = kYesnoY + int32_t(kDemoYesnoBtnY);
    *w = int32_t(kYesnoBtnW);
    *h = int32_t(kYesnoBtnH);
}

// The save and load screens: the row frames, the labels' column (under the
// 128 x 96 thumbnails at (64, 24 + 136r)), the tabs, the two buttons.
constexpr uint32_t kDemoSlFrameX = 196, kDemoSlFrameW = 470;
constexpr uint32_t kDemoSlLabelX = 64;

// The settings screen: where the sheet's parts lie.
constexpr uint32_t kDemoCfgChoiceX = 200, kDemoCfgChoiceY = 66;
constexpr uint32_t kDemoCfgMuteX = 150, kDemoCfgMuteY = 418;
constexpr uint32_t kDemoCfgBarX = 176;
constexpr uint32_t kDemoCfgDelayX = 476, kDemoCfgDelayY = 152;

// Every designed sheet, its masks and hit masks as CHIP.ARC entries (they
// replace the kit's entries of the same names). 1, or 0 with *error set
// (no IPAGothic, a word the game's code page cannot store, a word wider
// than its button).
int BuildDemoArtEntries(const DemoArtSpec& spec, std::vector<ChipEntry>* out, std::string* error);

// The pieces of text the sheets carry, each with the rectangle of the
// screen where it lies when its sheet is open, its ink and the colour under
// it as drawn (before any blending with the game screen): the contrast test
// measures the dumps at these places.
struct DemoArtText {
    std::string sheet; // "sysmenu", "yesno1", "save", "cfg", "blog", "msgwnd", ...
    std::string text;
    int32_t x, y, w, h; // on the 800 x 600 screen
    uint32_t ink, back;
    int32_t cellW = 0; // the width of its cells (h is their height), as RenderRefLine takes it
};
std::vector<DemoArtText> DemoArtTexts(const DemoArtSpec& spec);

} // namespace kit
