// Which screen has the player's input: the one order in which the dialog,
// the full-screen pages, the popup menu and the game screen take the keys,
// the clicks and the pointer. The input handlers, the frame and the game's
// hooks all switch on it.
#pragma once

#include <cstdint>

// What holds the input, from the top down: the first one open takes it.
enum InputHolder : int32_t {
    INPUT_HOLDER_YESNO = 0, // the yes/no dialog, over anything else
    INPUT_HOLDER_SAVELOAD,  // the save or load screen
    INPUT_HOLDER_CFG,       // the settings screen
    INPUT_HOLDER_BLOG,      // the backlog screen
    INPUT_HOLDER_SYSMENU,   // the popup menu
    INPUT_HOLDER_GAME,      // nothing open: the game screen itself
};

// How the save/load screen counts as open. By its flags, the screen is up
// (what the clicks, the frame and the hooks ask); by its sheet, the sheet it
// is drawn and hit-tested from is loaded (what the keys and the pointer
// ask). The two agree while the game runs: the screen sets both as it
// opens and clears both as it closes.
enum SaveLoadTest : int32_t {
    SAVELOAD_BY_FLAGS = 0,
    SAVELOAD_BY_SHEET,
};

// The full-screen page open (INPUT_HOLDER_SAVELOAD, _CFG or _BLOG, in that
// order), whatever dialog or menu is over it; INPUT_HOLDER_GAME when none.
InputHolder GetOpenPage(SaveLoadTest test = SAVELOAD_BY_FLAGS);
// What holds the input: the yes/no dialog, else the open page
// (GetOpenPage), else the popup menu, else the game screen.
InputHolder GetInputHolder(SaveLoadTest test = SAVELOAD_BY_FLAGS);

// Whether the middle click goes to the backlog screen, holder being
// GetInputHolder(): when the backlog holds the input, and also when it is
// open under the yes/no dialog or another page. The middle click only
// replays voices, which the dialog and the other pages have no use for, so
// an open backlog screen takes it through them. 1 or 0.
int32_t IsMiddleClickForBlog(InputHolder holder);
// Whether a close request may open the quit question now, holder being
// GetInputHolder(): not over the yes/no dialog, and not while the popup menu
// is open, even under a page (where the holder names the page). 1 or 0.
int32_t CanAskQuit(InputHolder holder);
