// The yes/no dialog: the questions whether to overwrite a save, return to the
// title or quit. A sheet of CHIP.ARC drawn over the frame at a fixed place,
// with two buttons, a hit mask and a 10-step fade in and out. The input
// handlers move the selection and close it with the answer; the next frame's
// timers carry the answer out (HandleYesnoResult).
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"
#include "gfx/qip.h"

constexpr int32_t YESNO_PART_COUNT = 101; // images of a dialog sheet, at most
constexpr int32_t YESNO_X = 227;          // the dialog's top-left corner on the screen
constexpr int32_t YESNO_Y = 222;
constexpr int32_t YESNO_FADE_STEPS = 10;

// The questions, each with its own sheet "yesno%d.qip" and masks "yesno%d.msk".
enum YesnoKind : int32_t {
    YESNO_OVERWRITE = 1, // overwrite the save in the selected row
    YESNO_TITLE = 2,     // return to the title
    YESNO_QUIT = 3,      // quit the program
};

// The sheet's images: 1 the base, 2 yes, 3 no, 4 yes selected, 5 no selected.
constexpr int32_t YESNO_IMAGE_BASE = 1;
constexpr int32_t YESNO_IMAGE_COUNT = 5; // a sheet with fewer images does not open

struct YesnoDlg {
    int32_t answer;   // the button selected: -1 none, 0 yes, 1 no
    int32_t open;     // the dialog accepts input
    int32_t redraw;   // draw the dialog again on its next draw (the picture under it changed)
    int32_t finished; // closed with an answer the next frame carries out
    uint8_t* mask[YESNO_PART_COUNT]; // mask k (image k + 1), 8-byte aligned
    uint8_t* hitMask;                // "yesnoip.msk", laid out like the base
    QipEntry part[YESNO_PART_COUNT]; // the directory entry of image k + 1
    int32_t fadeStep;                // 1..10 while fading
    int32_t fadeIn;                  // 1 fading in, 0 fading out
    int32_t fading;
};
// Read-only view of gYesno (game/game_blocks.h); written only by game/.
namespace view {
extern const YesnoDlg& gYesno;
} // namespace view

// Asks question kind (YesnoKind) with the button selection (-1 none, 0 yes):
// loads the kind's sheet and masks, sets the kind's question flag of
// gScreens and starts the fade-in. 1 when it opened; 0 when the sheet, a mask
// or the hit mask is missing or damaged: nothing opens, the kind's question
// flag is cleared and the game goes on.
int32_t OpenYesno(int32_t kind, int32_t selection);
// Frees the sheet's slots and masks. The other fields keep their values.
void CloseYesno();
// Starts the fade-in, or shows the dialog at once with EffectSkip on.
void ShowYesnoWnd();
// Ends the dialog with the answer the input set: fades it out (at once for
// a quit answered yes or with EffectSkip on), marks it finished for the next
// frame's HandleYesnoResult and, when no full-screen page lies under it,
// resumes the timers and redraws the game screen.
void HideYesnoWnd();
// Draws the dialog (or one fade step) into SLOT_FRAME; the frame update calls
// it while the dialog is open or fading.
void DrawYesno(int32_t frames);
// One fade step of frames frames: 1 drawn, 0 nothing to draw.
int32_t StepYesnoFade(int32_t frames);
// The button under the screen point: 0 yes, 1 no, -1 none.
int32_t HitTestYesno(int32_t x, int32_t y);
// Carries out the answer of the closed dialog and turns the window's close
// request into the quit question; the first step of every frame's timers.
void HandleYesnoResult(WndHandle window);
// 1 while the dialog is open or fading out.
int32_t IsYesnoShown();
