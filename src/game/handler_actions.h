// What the input handlers share: the logical inputs of a frame's key and pad
// snapshots, and the actions that several handlers carry out.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"
#include "input/input.h"

// The key and pad snapshots of one frame, read as the player's inputs.
struct KeyFrame {
    const InputSnapshot* keys;
    const InputSnapshot* pad;
};

// Key bit and pad bit newly pressed, held or newly released in this frame.
int32_t IsKeyPressed(const KeyFrame& in, int bit);
int32_t IsKeyHeld(const KeyFrame& in, int bit);
int32_t IsKeyReleased(const KeyFrame& in, int bit);
int32_t IsPadPressed(const KeyFrame& in, int bit);
int32_t IsPadHeld(const KeyFrame& in, int bit);
int32_t IsPadReleased(const KeyFrame& in, int bit);

// Confirm: RETURN or pad button 0 pressed.
int32_t IsConfirm(const KeyFrame& in);
// Cancel: ESCAPE or NUMPAD0 pressed, or pad button 3 pressed.
int32_t IsCancel(const KeyFrame& in);
// Back: Cancel, SPACE pressed or pad button 1 pressed.
int32_t IsBack(const KeyFrame& in);

// The four directions.
enum HandlerDir : int32_t {
    DIR_UP = 0,
    DIR_DOWN = 1,
    DIR_LEFT = 2,
    DIR_RIGHT = 3,
};
// The direction held (arrow key, pad or keypad) whose repeat latch is clear:
// it acts at the press and then every frame from 300 ms on.
int32_t IsDirRepeat(const KeyFrame& in, HandlerDir dir);
// The direction newly pressed (arrow key, pad or keypad), without repeat.
int32_t IsDirPressed(const KeyFrame& in, HandlerDir dir);

// Ends the backlog screen's wheel run: its next wheel step moves one line.
void EndBlogWheelRun();

// Chooses choice item (0..3): the choice list goes into the backlog, the
// item's action runs, and when it ran the choice list and the message end.
void ChooseSelItem(WndHandle window, int32_t item);
// The player's quick save, with a thumbnail of the screen; refused while the
// script locks saving or timed text runs.
void QuickSaveByPlayer();
// The player's quick load; refused while the script locks saving, timed text
// runs or no quick save exists.
void QuickLoadByPlayer();
// Closes the save/load screen (or the settings screen) and fades the game
// screen back in over 300 ms.
void CloseSaveLoadScreen();
void CloseCfgScreenToGame();
