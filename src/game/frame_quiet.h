// The quiet frame: a frame that would draw exactly the picture it already
// shows keeps it (nothing is drawn or copied), and a frame that differs only
// in the click-wait icon's picture draws the icon alone (an icon turn). With
// TESSIVON_CHECK_QUIET set, both are drawn in full all the same and compared.
#pragma once

#include <cstdint>

// What one frame's scene step did, for the drawing after it.
struct SceneStep {
    int32_t sceneChanged = 0; // the scene was recomposed under the message window
    int32_t transAtStart = 0; // a transition ran at the frame's start
    int32_t movesAtStart = 0;
    int32_t zoomAtStart = 0;
    int32_t panAtStart = 0; // the small screen moved or scrolled
    uint32_t anmMask = 0;   // layers whose animation changed what they show
};

// How a frame is drawn: in full, kept as it is, or only the click-wait
// icon's rectangle drawn again.
enum FrameKind { FRAME_FULL, FRAME_QUIET, FRAME_ICON };

// A new frame update begins (the check names frames by this count).
void CountQuietFrame();
// The frame draws a menu screen or a full-screen movie: the next frame is
// not kept as quiet.
void BreakQuietCalm();
// Decides, after the scene step, whether this frame would draw exactly the
// picture already in SLOT_FRAME and the back buffer: calm now and at the
// last frame, with the same key and script variables, and the back buffer
// presented and not written since (FRAME_QUIET); or the same except for the
// click-wait icon's picture, where the icon can be drawn alone (FRAME_ICON).
// Remembers this frame for the next; *onlyAnmStep says whether its only
// change is an animation step. A full frame forgets what lay under the icon
// (saved again where it draws the icon).
FrameKind DecideQuietFrame(const SceneStep& step, int32_t* onlyAnmStep);
// Keeps the frame's picture: only the message typewriter's frame count moves
// on, by n steps, where the message window would be drawn.
void KeepQuietFrame(int32_t n);
// An icon turn: what a quiet frame advances, and the icon drawn alone.
void TurnIconOnly(int32_t n);
// 1 when TESSIVON_CHECK_QUIET is set (read once).
int32_t IsQuietCheckOn();
// Forgets the TESSIVON_CHECK_QUIET setting read so far: the next
// IsQuietCheckOn reads the variable again. For tests that run in one process
// and set or clear the variable between them; the game never calls it.
void RereadQuietCheck();
// The check, before the full update: keeps the frame slot (a quiet frame),
// or the frame slot and the back buffer (an icon turn).
void KeepFrameForCheck();
void KeepImagesForCheck();
// The check, after the full update: compares with what the short way drew;
// a difference names the frame and aborts.
void CheckKeptFrame();
void CheckIconTurn();
// Keeps what SLOT_FRAME holds where the click-wait icon is about to be
// drawn (the icon is the last thing drawn there), for an icon turn.
void SaveUnderClkWait();
// The frame is done: remembers its kind for WasFrameQuiet and
// WasFrameIconTurn; a frame whose only change was an animation step counts
// as calm for the next.
void FinishQuietFrame(FrameKind kind, int32_t onlyAnmStep);
