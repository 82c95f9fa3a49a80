// The save and load screen: one full-screen page of four save rows on eleven
// pages (pages 0..9 the manual slots 1..40, page 10 the three auto saves,
// newest first, and the quick save), each row with its thumbnail, the date
// and time of its file, its chapter title and a summary of the moment of
// saving; page tabs, a button that switches between saving and loading, and
// a close button. The sheet ("save.qip" or "load.qip" in CHIP.ARC) is
// composed over the game picture once, when the screen opens, so that every
// redraw is made of plain copies.
#pragma once

#include <cstdint>
#include <string>

#include "base/consts.h"
#include "base/wnd_handle.h"
#include "game/autosave.h"
#include "game/uisheet.h"
#include "gfx/qip.h"
#include "gfx/slots.h"

constexpr int32_t SAVELOAD_ROWS = 4;       // saves on a page
constexpr int32_t SAVELOAD_PAGES = 11;     // pages 0..9 manual, page 10 auto and quick
constexpr int32_t SAVELOAD_AUTO_PAGE = 10; // the page of the auto saves and the quick save
constexpr int32_t QUICK_SAVE_AS_SLOT = 44; // the quick save counts as slot 44 for the page
constexpr int32_t SAVELOAD_GRID_ROWS = 18;
constexpr int32_t SAVELOAD_GRID_COLS = 16;
constexpr int32_t SAVELOAD_ROW_PITCH = 136; // a row's band: 135 pixels, one apart
constexpr int32_t SAVELOAD_ROW_HEIGHT = 135;
constexpr int32_t SLOT_SAVE_THUMB = 638;                                 // + r: thumbnail of row r
constexpr int32_t SAVELOAD_SHEET_IMAGES = SLOT_SAVE_THUMB - SLOT_SCREEN; // the sheet's 23 images
constexpr int32_t SLOT_SAVE_TEXT = 642; // 800 x 600: the screen's text layer

// The items of the hit mask and of the keyboard grid.
enum SaveLoadItemId : int32_t {
    SAVELOAD_ITEM_NONE = 0,
    SAVELOAD_ITEM_ROW = 1,     // 1..4: rows 0..3
    SAVELOAD_ITEM_TAB = 5,     // 5..15: the tab of page id - 5
    SAVELOAD_ITEM_SWITCH = 16, // switch between saving and loading
    SAVELOAD_ITEM_CLOSE = 17,
};

constexpr int32_t SUMMARY_NAME_SIZE = 49;   // 48 bytes and the NUL
constexpr int32_t SUMMARY_TEXT_SIZE = 205;  // 204 bytes and the NUL
constexpr int32_t SUMMARY_CHOICE_SIZE = 51; // 50 bytes and the NUL
constexpr int32_t SUMMARY_CHOICES = 4;

// What a row shows of the moment of saving: the message waiting for the
// player (speaker and text) or the choices offered.
struct SaveSummary {
    int32_t valid;    // the summary holds something
    int32_t hasName;  // the message has a speaker
    int32_t isChoice; // the save was made at a choice
    int32_t count;    // choices, 0..4
    int32_t enabled[SUMMARY_CHOICES];
    char name[SUMMARY_NAME_SIZE];
    char text[SUMMARY_TEXT_SIZE];
    char choices[SUMMARY_CHOICES][SUMMARY_CHOICE_SIZE];
};

// What a row reads from its save file.
struct SaveRowInfo {
    int32_t exists;  // the file is there
    int32_t damaged; // it is there but not a whole save: shown empty, never loaded
    char title[CHAPTER_TITLE_SIZE];
    SaveSummary summary;
};

struct SaveLoadScreen {
    int32_t newest;          // newest manual save (99 shows as 44), -1 or 0 none
    int32_t page;            // shown page 0..10
    int32_t hover;           // hovered item (SaveLoadItemId), 0 none
    int32_t mode;            // SAVELOAD_SAVE or SAVELOAD_LOAD
    int32_t loaded;          // the sheet and buffers are loaded: the screen is up
    int32_t quickSaveExists; // the quick save file exists
    int32_t quickSaveLit;    // the quick-save notice is shown
    int32_t quickSaveFailed; // the run's last quick save (any origin) was not written
    uint8_t* hitMask;        // the hit mask, 8-byte aligned
    int32_t hitMaskW;        // its size
    int32_t hitMaskH;
    uint8_t* textAlpha; // the 800 x 600 coverage of the text layer
    int32_t cursorCol;  // the keyboard cursor on the grid
    int32_t cursorRow;
    int32_t partCount; // sheet images loaded into SLOT_SCREEN..
    QipEntry parts[UI_SHEET_MAX];
    int32_t asaveOrder[3]; // auto saves shown in rows 0..2 of page 10, 0 none
    SaveRowInfo rows[SAVELOAD_ROWS];
};
// Read-only view of gSaveLoad (game/game_blocks.h); written only by game/.
namespace view {
extern const SaveLoadScreen& gSaveLoad;
} // namespace view

// The keyboard grid of each mode: item ids, 0 an empty cell.
extern const uint8_t kSaveLoadGrid[2][SAVELOAD_GRID_ROWS][SAVELOAD_GRID_COLS];

// The path of a save file: "save%02d" (manual and quick) or "asave%1d" (auto)
// in the save directory.
std::string GetSaveFilePath(int32_t slot, int32_t isAuto);
// 1 when the save file exists.
int IsSaveExist(int32_t slot, int32_t isAuto);

// Frees the sheet's slots, the row thumbnails and the text layer, the hit mask
// and the text alpha; clears loaded.
void FreeSaveLoad();
// Shows page (0..10): its rows are read again and the screen drawn; the
// keyboard focus on a tab moves to the tab of the following page. The new
// page shows from the next frame on.
void ShowSavePage(int32_t page);
// Draws the whole screen into the back scene surface (the frame update swaps
// the scene surfaces after it); renders the text layer again when fullRedraw
// is set.
void DrawSaveLoad();
constexpr int32_t SUMMARY_LINE_BYTES = 48; // bytes of message text on a summary line
// The bytes of text on its first summary line: up to the two characters
// backslash, n (then *skip is 2, the break is dropped) or up to 48 bytes,
// never splitting a double-byte character (its lead byte goes to the next
// line). The next line starts at text + result + *skip.
int32_t GetSummaryLineBytes(const char* text, int32_t* skip);
// Draws a row's summary into the text layer, its lines from (x + 32, y + 30):
// the enabled choices numbered from 1, or the speaker in brackets and the
// message text in lines of GetSummaryLineBytes, as many as fit in the row's
// band (four; the rest of a longer text is not shown).
void DrawSaveSummary(int32_t row, int32_t y, int32_t x, int32_t colour);

// Reads a save file's chapter title and summary. A file that is missing
// leaves info empty; one the load would refuse (the same check, see
// ReadCheckedSave) leaves it empty with damaged set. Never reads or copies
// past the file or the fields.
void ReadSaveRow(const char* path, SaveRowInfo* info);
// The same on the bytes of a save held in memory (the fuzz target's entry).
void ParseSaveRow(const uint8_t* data, size_t size, SaveRowInfo* info);

// 1 while the screen is loaded and takes the input.
int32_t IsSaveLoadLoaded();
// The item under a screen point: 0 outside the base picture or the hit mask,
// else the mask's byte, with the switch button counted as 0 while the
// screen was opened by the script.
int32_t HitTestSaveLoad(int32_t x, int32_t y);
// The keyboard cursor's moves over the grid; each returns the item under the
// cursor afterwards. An empty cell, the current page's tab and (opened by
// the script) the switch button are never taken; with nothing hovered each
// move goes to the first item instead (HomeSaveLoadCursor).
int32_t HomeSaveLoadCursor();
int32_t MoveSaveLoadCursorUp();
int32_t MoveSaveLoadCursorDown();
int32_t MoveSaveLoadCursorLeft();
int32_t MoveSaveLoadCursorRight();
// Hovers item (SaveLoadItemId), asking for a screen redraw when it changed.
void SetSaveLoadHover(int32_t item);
// The hovered item acts (a slot saves or loads, a tab turns the page, a
// button switches or closes the screen). byMouse: the overwrite question
// opens without a selection and glides the cursor onto it, and a tab of the
// page shown does nothing.
void RunSaveLoadItem(WndHandle window, int32_t byMouse);
// Saves into row (1..4) of the shown manual page, moves the NEW mark to the
// newest save (FindNewestSave), shows the new row and fades it in; a failed
// write leaves the old file whole and the mark where it was, and tells the
// player.
// The save screen's direct save and the overwrite question's yes.
void SaveIntoSaveLoadRow(int32_t row);
// After a save into row (1..4) of the shown page: reads the row again (its
// thumbnail, title and summary), redraws the screen and fades it in over
// 300 ms. Nothing when the screen is not up.
void RefreshSaveLoadRow(int32_t row);
