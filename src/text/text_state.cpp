/*
 * Clears or frees the text's blocks at game set-up, the return to the title and the game's end;
 * the title return clears only the listed message flags and keeps the font list.
 */
#include "text/text_state.h"

#include "text/blog.h"
#include "text/face.h"
#include "text/fonts.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "text/text_blocks.h"

void InitTextState() {
    gMsg = {};
    gSel = {};
    ClearBlog();
    gFace = {};
    gFullText = {};
}

void ResetTextState() {
    gSel = {};
    ClearBlog();
    gMsg.sizeMode = 0;
    gMsg.timed = 0;
    gMsg.skipStopped = 0;
    gMsg.hidden = 0;
    gMsg.active = 0;
    gMsg.readSkip = 0;
    gMsg.skip = 0;
    gMsg.waiting = 0;
    FreeFace();
    // With full-text mode on, the window is just marked invisible instead of going through
    // HideMsgWnd.
    if (!gFullText.on) {
        HideMsgWnd();
    } else {
        gMsgWnd.visible = 0;
    }
    gFullText.on = 0;
    gFullText.switchFade = 0;
}

void ReleaseTextState() {
    FreeFontList();
    FreeFace();
}
