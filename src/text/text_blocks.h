// The writable state blocks of text/: only text/ (and the save layout, which reads
// a save into every block, and the tests) include this header; every other folder
// reads a block through its read-only view view::gX, declared beside its type.
// clang-format off
#if !defined(TESSIVON_OWNER_TEXT) && !defined(TESSIVON_SAVE_LAYOUT) && !defined(TESSIVON_TEST_ACCESS)
#error "text/text_blocks.h: the text/ state blocks are written only by text/ (other folders read view::gX)"
#endif
// clang-format on
#pragma once

#include "text/blog.h"
#include "text/face.h"
#include "text/fonts.h"
#include "text/fulltext.h"
#include "text/hooks.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "text/textdraw.h"
#include "text/txtcolor.h"

// The writable block behind view::gBlog (text/blog.h).
extern BlogRing gBlog;
// The writable block behind view::gFace (text/face.h).
extern FaceWnd gFace;
// The writable block behind view::gFontList (text/fonts.h).
extern FontList gFontList;
// The writable block behind view::gFullText (text/fulltext.h).
extern FullTextState gFullText;
// The writable block behind view::gFullTextStepFrames (text/fulltext.h).
extern int32_t gFullTextStepFrames;
// The writable block behind view::gFullTextAlpha (text/fulltext.h).
extern uint8_t* gFullTextAlpha;
// The writable block behind view::gTextHooks (text/hooks.h).
extern TextHooks gTextHooks;
// The writable block behind view::gMsg (text/msg.h).
extern MsgState gMsg;
// The writable block behind view::gMsgStepFrames (text/msg.h).
extern int32_t gMsgStepFrames;
// The writable block behind view::gMsgReblend (text/msg.h).
extern int32_t gMsgReblend;
// The writable block behind view::gMsgWnd (text/msgwnd.h).
extern MsgWnd gMsgWnd;
// The writable block behind view::gClkWaitFrame (text/msgwnd.h).
extern int32_t gClkWaitFrame;
// The writable block behind view::gSel (text/sel.h).
extern SelState gSel;
// The writable block behind view::gSelWnd (text/sel.h).
extern SelWndFx gSelWnd;
// The writable block behind view::gAntialiasText (text/textdraw.h).
extern int32_t gAntialiasText;
// The writable block behind view::gTxtColor (text/txtcolor.h).
extern TxtColorTable gTxtColor;
