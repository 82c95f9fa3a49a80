// The message state and the typewriter reveal.
//
// gMsg holds the one message the script shows: speaker name, text, one colour
// code per text byte, the skip flags, the typewriter position and the layout
// cursor. DrawMsgText runs once per frame in window mode: it reveals the next
// characters, lays them out into lines of the text layer (SLOT_MSGTEXT, with
// the coverage in gMsgWnd's text alpha buffer), blends them into the finished
// window (SLOT_MSGWND) and copies the window onto the frame image.
#pragma once

#include <cstdint>

#include "base/consts.h"

constexpr int32_t MSG_TEXT_SIZE = 1024; // text, name and colours: 1023 bytes and a NUL

// The message state. Written whole into game saves (field by field, in this
// order); every scalar is a 32-bit signed integer unless said.
struct MsgState {
    int32_t scriptNo;    // number of the running script: the page of the read flags
    int32_t skip;        // skip mode on (the skip key or button)
    int32_t readSkip;    // read-skip active for the current message
    int32_t skipStopped; // the player stopped skipping until the next message
    int32_t active;      // a message is being shown
    int32_t hidden;      // the player hid the message window: nothing of it is drawn
    int32_t waiting;     // the script waits for the player to dismiss the message
    int32_t hasName;     // the message has a speaker name
    int32_t isRead;      // the message had been read before it was shown this time
    int32_t showAll;     // reveal the rest of the text at once (a click on an incomplete message)
    int32_t complete;    // the whole text is revealed
    int32_t redraw;      // the scene behind the window changed: rebuild the window background
    int32_t col;         // layout cursor: bytes already on the current line
    int32_t line;        // layout cursor: index of the current line
    int32_t sizeMode;    // text size mode 0, 1 or 2 (another value counts as 0)
    int32_t wndStyle;    // number of the loaded window style sheet
    int32_t shownBytes;  // bytes of text revealed so far
    int32_t nameColour;  // colour code of the name (0..15)
    int32_t textColour;  // default colour code of the text
    int32_t timed;       // timed text: the reveal follows elapsed time, the message ends by itself
    int32_t timedDur;    // duration of timed text in ms
    uint32_t timedStart; // start of timed text (ms of the clock)
    uint8_t colours[MSG_TEXT_SIZE]; // colour code of each byte of text, same index
    char name[MSG_TEXT_SIZE];       // the speaker name, NUL-terminated
    char text[MSG_TEXT_SIZE];       // the message text, NUL-terminated
};
// Read-only view of gMsg (text/text_blocks.h); written only by text/.
namespace view {
extern const MsgState& gMsg;

// Not saved: frames accumulated since the last typewriter step, and the
// request to rebuild the whole window from its background and text layers on
// the next draw without drawing glyphs again.
// Read-only view of gMsgStepFrames (text/text_blocks.h); written only by text/.
extern const int32_t& gMsgStepFrames;
// Read-only view of gMsgReblend (text/text_blocks.h); written only by text/.
extern const int32_t& gMsgReblend;
} // namespace view

// Metrics of a text size mode: glyph cell per byte, bytes per line, lines,
// line pitch (cell height + 4).
struct MsgMetrics {
    int32_t cellW;
    int32_t cellH;
    int32_t lineBytes;
    int32_t lines;
    int32_t pitch;
};
// The metrics of sizeMode; a mode outside 0..2 is taken as 0.
MsgMetrics GetMsgMetrics(int32_t sizeMode);

// The bytes of text (len bytes) that fit room bytes without splitting a
// character: the longest prefix ending on a character boundary, where a
// legal double-byte pair is one character and any other byte another.
int32_t CutMsgText(const char* text, int32_t len, int32_t room);
// Stores text in a field of size bytes, cleared first: as much as fits with
// the NUL, cut by CutMsgText (a longer text or name is cut when stored).
// Returns the bytes stored.
int32_t StoreMsgText(char* field, int32_t size, const char* text);

// Bytes that the next n characters of text take, stopping at the NUL. A
// backslash and the byte after it count as one character, as does a legal
// double-byte pair.
int32_t CountMsgBytes(const char* text, int32_t n);
// Bytes revealed after elapsed = now - start (at most duration) of a timed
// text: CountMsgBytes of trunc(elapsed / duration x byte length) + 1
// characters. Duration 0: the whole byte length.
int32_t CountMsgBytesByTime(const char* text, uint32_t start, int32_t duration);

// The typewriter's step for one pass: whether a step is due at the MsgSpeed
// setting speed, and how many characters it reveals (-1: the whole text).
// stepFrames is gMsgStepFrames, shown is shownBytes.
struct MsgStep {
    int32_t due;
    int32_t chars;
};
MsgStep GetMsgStep(int32_t speed, int32_t stepFrames, int32_t frames, int32_t shown);

// One layout step: the segment of chunk (len bytes) that goes on the current
// line with col bytes already on it and lineBytes of room. segLen is drawn,
// next is where the chunk continues, lineEnds says the line is finished
// (a cut, or a backslash-n after the segment; breakBytes is 2 then).
struct MsgSegment {
    int32_t segLen;
    int32_t next;
    int32_t lineEnds;
    int32_t breakBytes;
};
MsgSegment NextMsgSegment(const char* chunk, int32_t len, int32_t col, int32_t lineBytes);

// One typewriter step of the shown message for a pass of frames periods,
// *stepFrames counting the frames since the last step (the window's
// gMsgStepFrames, or full-text mode's own): everything with showAll, skip or
// read-skip, timed text by its clock, else by the MsgSpeed setting. When the
// whole text shows, complete is set, the click-wait icon starts from its
// first frame and the game is told (auto mode starts timing). Returns
// shownBytes before the step.
int32_t AdvanceMsgReveal(int32_t frames, int32_t* stepFrames);
// Once per frame in window mode: frames is the number of 15 ms periods this
// pass covers (1..8); force draws the window even when no message is active.
void DrawMsgText(int32_t frames, int32_t force);
// 1 when DrawMsgText(frames, 0) would only draw again the window it drew last:
// no fade, and a shown message is wholly revealed with nothing to rebuild or
// blend again (or no message is shown).
int32_t IsMsgWndSettled();
// The same, but a rebuild or re-blend of the window still pending counts as
// settled: DrawMsgText carries it out at once, after which the window is
// settled (a scene drawn again under a revealed message asks for one).
int32_t IsMsgWndSettledBesideRebuild();
// The frame update keeps its picture instead of calling DrawMsgText(frames, 0)
// on a settled window: counts the frames toward the typewriter's next step
// exactly as that call would, drawing nothing.
void CountMsgFrames(int32_t frames);
// After the picture behind the text changed: mode 0 re-renders the name and
// the revealed text into the text layer (in full-text mode the whole page,
// also between messages); any other mode only asks for a re-blend on the
// next draw. Either way the face window is recomposed, and
// the yes/no dialog (when open) and the choice panel with the message under
// it (while a choice list is shown) are asked to redraw.
void RedrawMsgText(int32_t mode);

// Marks message id of the running script (gMsg.scriptNo) as read. Script
// numbers of 1000 and more, and ids past a page (4096 and more), are not
// recorded.
void MarkMsgRead(uint16_t id);
// 1 when message id of the running script (gMsg.scriptNo) was read. Without
// force, variable 995 makes every message count as unread.
int32_t IsMsgRead(int32_t force, uint16_t id);

// The scene under the message window was drawn again: the window and the face
// are blended again at the next draw.
void InvalidateMsgBackground();
// The window is rebuilt from the scene behind it at the next draw; the face
// stays as composed.
void InvalidateMsgWnd();
// The next draw rebuilds the whole window from its background and text
// layers without drawing glyphs again.
void RequestMsgReblend();
// Clears the text layer and its coverage.
void ClearMsgTextLayer();
// The face window is composed again at the next draw (after a restore).
void InvalidateFace();
// 1 while messages are skipped, by the skip mode or as already read.
int32_t IsMsgSkipping();
// 1 while the script waits for the text: a message not yet dismissed, a
// choice list shown, or the window's fade of a switch to or from full-text
// mode.
int32_t IsMsgWaiting();

// The message the script shows, set by its text instructions.
// A new message: the speaker name (NULL: none) with its colour, the text with
// its default colour, each cut to its field at a whole character
// (StoreMsgText); nothing of it is revealed yet, and the script waits for it.
void StartMsg(const char* name, int32_t nameColour, int32_t textColour, const char* text);
// Appends text to the shown message, as much of it as fits at a whole
// character; the message is revealed on from where it stood and waited for
// again. Returns the bytes appended.
int32_t AppendMsgText(const char* text);
// Decides for message id whether it was read before (isRead) and whether it
// is read-skipped (the AutoSkip setting, a read message, no skip stop), and
// stops the skip mode at unread text when the SkipType setting says so.
// Returns the read-skip flag of the message before.
int32_t DecideMsgReadSkip(uint16_t id);
// Message id is shown: a skip stop ends, and the message is marked read.
void MarkMsgShown(uint16_t id);
// With ms > 0 the message is timed text: revealed over ms from now, it ends
// by itself. Otherwise it waits for the player (a message dismissed by
// skipping keeps no stale timing).
void SetMsgTiming(int32_t ms);
// Timed text that is fully revealed ends by itself (once per frame).
void EndTimedMsg();
// The shown message is dismissed without a click (auto mode's time for it
// has passed): it is no longer shown and the script no longer waits for it.
void DismissMsg();
// 1 while the player has hidden the message window.
int32_t IsMsgHidden();
// While skipping, a fully revealed message is dismissed without a click.
void DismissSkippedMsg();
// Skipping ends: the skip mode and the read-skip of the message are off.
void CancelMsgSkip();
// The player's advance (a click or Confirm): a message not yet complete is
// revealed whole at the next draw (timed text keeps following its clock); a
// complete one is dismissed and the voices stop. clearShowAll (the pointer's
// paths) also drops a reveal request left on the dismissed message. Returns 1
// when the message was complete (and is dismissed now), else 0.
int32_t AdvanceMsg(int32_t clearShowAll);
// The player starts skipping (the skip key or button): skip mode on, and the
// voices stop.
void StartSkipping();
// The player stops skipping: skip mode is off, and read-skip stays off until
// the next message starts.
void StopSkipping();
// The player hides (1) or shows (0) the message window; hiding draws nothing
// of it until it is shown again.
void SetMsgHidden(int32_t hidden);
void ToggleMsgHidden();
// The number of the running script, the page of the read flags.
void SetMsgScriptNo(int32_t number);
// The text size mode 0, 1 or 2 (another value counts as 0).
void SetMsgSizeMode(int32_t mode);
// A loaded game goes on with its message: skipping stops, the window is no
// longer hidden by the player, the message counts as read, and the window
// shows (without a fade) while a message, or a choice list with a backlog
// under it, is shown; with neither it is hidden.
void ResumeMsgAfterLoad();
