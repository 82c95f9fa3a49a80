// Full-text mode.
//
// Not built yet: all but the fields the script sets; the page is not drawn.
#pragma once

#include <cstdint>

struct FullTextState {
    int32_t on;         // full-text mode on
    int32_t switchFade; // the pending window fade belongs to the mode being left
    int32_t pageLines;  // lines on the current page
    int32_t pageMsgs;   // messages on the current page
};
extern FullTextState gFullText;

// One step of the full-text background fade that runs while the message
// window fades for a switch between the modes. Not built yet: it ends the
// window's fade.
void FadeFullTextBg(int32_t frames);
// Renders the current full-text page again. Not built yet: nothing is drawn.
void RedrawFullTextPage();

// The script switches full-text mode on (mode nonzero) or off: the page
// starts empty. With fade the message window fades out for the switch (the
// fade belongs to the mode being left) and is rebuilt; without it (a
// transition follows) nothing fades.
void SwitchFullText(int32_t mode, int32_t fade);
// Starts a new, empty full-text page; the window is rebuilt.
void ClearFullTextPage();
