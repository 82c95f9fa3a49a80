// Script instruction table of the kit.
#include "kit/script_ops.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace kit {

namespace {

// One row per script instruction. BuildOpTable turns each row into an AsmOpInfo, so this struct is
// read only at that point, and the row order becomes the order of ListAsmOps.
struct OpRow {
    // The instruction's byte in a script. FindAsmOpByCode searches on it and returns the first row
    // that matches.
    uint8_t opcode;
    // The name asm uses for the instruction. FindAsmOp compares it after upper-casing the wanted
    // name and adding the OP_ prefix.
    const char* name;
    // The words are separated by spaces, and each is split at its first colon. The part after the
    // colon must be one of the nine words ParseTypeName knows. An empty layout gives an
    // instruction with no operands.
    const char* layout; // "name:type ..." with types u8 s8 u16 s16 u32 s32 str target skip
    // Copied into AsmOpInfo as is. When set, GetAsmFixedSize adds one byte after the operands.
    bool trailing;
    // Kept word for word in AsmOpInfo. It is only text and is never parsed.
    const char* does; // what it does, its operands by name, for a game maker
};

// Flow, variables, timers and system.
const OpRow kOpRows[] = {
    {0x01, "OP_IF", "condition:u8 left:s16 right:s16 skip:skip", true,
     "go on when v[left] compared with right holds, else continue at skip (a label); condition 1 "
     ">=, 2 <=, 3 ==, 4 !=, 5 >, 6 <, plus 0x10 when right is a variable number; any other "
     "condition never holds"},
    {0x03, "OP_VAR", "operation:u8 variable:s16 valueIsVar:u8 value:s16", true,
     "v[variable] = value (operation 1), += (2), -= (3), = v[value] (4), %= (5), = a random number "
     "0..32767 % value (6); 5 and 6 by 0 change nothing; 0 clears v0..v999 and stops skipping; "
     "valueIsVar 1: value is v[value] (for 4: v[v[value]]); 16-bit, wrapping"},
    {0x04, "OP_END_GAME", "", false,
     "end the game: the program quits (once a running transition is over)"},
    {0x05, "OP_TIMER_WAIT", "", true,
     "wait until the timer of OP_TIMER_START has run out (no timer started: one frame)"},
    {0x06, "OP_JUMP", "target:target", false, "continue at target (a label)"},
    {0x07, "OP_GOTO_SCRIPT", "script:str", false,
     "continue at the start of the script named script (RIO.ARC, no .qsc), not coming back"},
    {0x08, "OP_TEXT_SIZE", "mode:s8", true,
     "message text size: mode 0 normal (48 bytes x 3 lines), 1 large (32 x 2), 2 small (66 x 3), "
     "another normal"},
    {0x09, "OP_CALL_SCRIPT", "script:str", false,
     "run the script named script from its start; its OP_RETURN comes back here (8 deep at most: a "
     "ninth call ends the game as a script that cannot be loaded); a script named brand (a logo) "
     "is left at a left click or Enter: its moves, waits, sound effects and voices stop and it "
     "returns at once"},
    {0x0a, "OP_RETURN", "", false,
     "go back to the instruction after the last OP_CALL_SCRIPT, and to the script number the "
     "caller had (OP_SCRIPT_NO); no call to come back to: the game ends as on a script that cannot "
     "be loaded"},
    {0x0b, "OP_TIMER_START", "tenths:u8", true,
     "start the script timer: it runs out after tenths tenths of a second (0..255)"},
    {0x0c, "OP_TIMER_TEST", "variable:s16", true,
     "v[variable] = 1 once the timer has run out (until the next OP_TIMER_START), else 0"},
    {0x81, "OP_CURSOR_KIND", "kind:s8", true,
     "the mouse cursor's animation kind (0, the only one)"},
    {0x82, "OP_WAIT", "ms:s16", true,
     "wait ms milliseconds, or less when the player left-clicks; ms 0 or negative: wait for a left "
     "click alone (Enter, Space, the wheel and the pad do not end it; auto mode ends a 0 after its "
     "delay, never a negative one), so a player on the keyboard or a pad is held there for good: a "
     "game meant for keys waits a positive ms or shows a message; the click that ends a wait stops "
     "every voice; while skipping it does not wait"},
    {0x83, "OP_LOAD_SCREEN", "", true,
     "open the load screen; the script waits until it closes; while v997 is 0 the screen cannot "
     "switch to saving"},
    {0x84, "OP_SAVE_SCREEN", "", true,
     "open the save screen; the script waits until it closes; while v997 is 0 the screen cannot "
     "switch to loading"},
    {0x85, "OP_SAVE_LOCK", "lock:s8", true,
     "lock not 0: the player's quick save and quick load (buttons, keys), OP_QUICK_SAVE and the "
     "popup menu's save and load are off; 0: on again; OP_QUICK_LOAD, OP_SAVE_SCREEN and "
     "OP_LOAD_SCREEN work either way"},
    {0x86, "OP_SKIP_FLAG", "ignored:u8", true,
     "v998 = 1 while skipping, else 0 (ignored: any value)"},
    {0x87, "OP_SKIP_TO_VAR", "variable:s16", true, "v[variable] = 1 while skipping, else 0"},
    {0x88, "OP_NOP3", "ignored:u8", true, "nothing (ignored: any value)"},
    {0x89, "OP_CLEAR_BLOG", "", true, "empty the backlog; auto mode and skipping stop"},
    {0x8a, "OP_AUTO_ON", "ignored:u8", true,
     "switch auto mode on: each message goes on by itself after a time that grows with its length "
     "(ignored: any value)"},
    {0x8b, "OP_CFG_SCREEN", "", true, "open the settings screen; the script waits until it closes"},
    {0x8c, "OP_SCRIPT_NO", "number:u16", true,
     "this script's number, 0..999, for the read marks of its messages and choices (1000 and up: "
     "none); it holds until the next OP_SCRIPT_NO or OP_RETURN: a return gives the caller back the "
     "number it had at its OP_CALL_SCRIPT, so a number set in a called script ends at its return"},
    {0x8d, "OP_NEXT_FRAME", "", true, "wait for the next frame (a loop that polls puts it inside)"},
    {0x8e, "OP_AUTO_SAVE", "", true,
     "save to the auto-save slots at the end of this frame (nothing while v995 is not 0)"},
    {0xe0, "OP_CHAPTER_TITLE", "title:str", false,
     "the chapter title the save and load screens show (26 bytes at most; a longer one: a notice "
     "box, and no title)"},
    {0xe1, "OP_NOP2", "", true, "nothing"},
    {0xe2, "OP_QUICK_LOAD", "", true,
     "load the quick save, also under OP_SAVE_LOCK 1 (none, or the last quick save was not "
     "written: go on)"},
    {0xe3, "OP_QUICK_SAVE", "", true, "save to the quick-save slot (not while OP_SAVE_LOCK 1)"},
    {0xe4, "OP_FULL_TEXT", "mode:s8", true,
     "mode 1: messages fill the whole screen page by page; 0: back to the message window"},
    {0xe5, "OP_FULL_TEXT_CLEAR", "", true, "the next full-screen message starts a new page"},
    {0xff, "OP_END_OF_FILE", "", false,
     "the end of a script's bytes: reaching it is a script error (end with a jump, a return, "
     "OP_GOTO_SCRIPT or OP_END_GAME)"},
    // Layers, animation, zoom and transitions.
    {0x43, "OP_LOAD_ANM", "layer:s8 x:s16 y:s16 flags:u8 name:str", false,
     "load the animation name.anm (CHIP.ARC; its pictures are the .qip it names, a sprite's mask "
     "that name's .msk) into layer (0 background, 1..3 sprites 0..2) at (x, y) (the background: "
     "its 800 x 600 window's top-left); flags bit 0/1: x/y are variable numbers; start its tracks "
     "with OP_TRACK_START"},
    {0x44, "OP_TRACK_END", "layer:s8 track:s8 wait:u8", true,
     "let track of layer's animation end after its current pass; wait 1: the script waits for it"},
    {0x45, "OP_TRACK_START", "layer:s8 track:s8 wait:u8", true,
     "start track of layer's animation; wait 1: the script waits one frame"},
    {0x46, "OP_BG", "x:u16 y:u16 partMask:u32 flags:u8 name:str", false,
     "background: picture name.qip (CHIP.ARC), image 1 with the parts whose bits are in partMask "
     "(bit k: image k + 2; 0: none), its 800 x 600 window from (x, y), unzoomed; flags bit 0/1: "
     "x/y are variable numbers; shown at the next OP_TRANS"},
    {0x47, "OP_BG_SHOW", "shown:u8", true,
     "shown 1 shows the background, 0 hides it, at the next OP_TRANS"},
    {0x48, "OP_SPRITE", "sprite:s8 x:s16 y:s16 partMask:u32 flags:u8 name:str", false,
     "sprite 0..2: picture name.qip with mask name.msk (CHIP.ARC) and the parts in partMask (as "
     "OP_BG's), top-left at (x, y), unzoomed; flags 1: x and y are variable numbers; shown at the "
     "next OP_TRANS; the sprites are stacked by their zoom, the smallest at the back, equal zooms "
     "0 at the back and 2 in front, except that while sprite 2 alone is the smallest, 0 stands in "
     "front of 1"},
    {0x49, "OP_SPRITE_SHOW", "sprite:s8 shown:u8", true,
     "shown 1 shows sprite 0..2, 0 hides it, at the next OP_TRANS"},
    {0x4a, "OP_TRANS", "kind:s8 ms:u16", true,
     "show the scene as set up so far through transition kind over ms (0 a cut, 25 a cross-fade, "
     "1..45 others; 23, 24, 27, 34, 35, 42, 44, 45 follow OP_RULE_MASK's image, and with none "
     "loaded keep the old picture until their end; ms 0: a cut; while skipping: a cross-fade); the "
     "script waits for it"},
    {0x4b, "OP_MOVE", "layer:s8 dx:s16 dy:s16 ms:u32 fade:s16", true,
     "prepare a move of layer by (dx, dy) over ms (the background scrolls its window); fade "
     "(sprites only; 0 none): -1 fades the sprite out over the first 70 % of the move, 1 fades it "
     "in from about a fifth of the move to nine tenths; once the move has ended the sprite is "
     "drawn whole again, so one faded out for good is hidden (OP_SPRITE_SHOW s, 0 and an "
     "OP_TRANS); OP_START_MOVES or OP_START_MOVES_ZOOMS starts it (ms 0: nothing moves)"},
    {0x4c, "OP_START_MOVES", "", true, "start the prepared moves; the script waits for them"},
    {0x4f, "OP_TRACK_STOP", "layer:s8 track:s8 wait:u8", true,
     "stop track of layer's animation at once; wait 1: the script waits one frame"},
    {0x58, "OP_PART_POS", "layer:s8 part:s8 wait:u8 x:s16 y:s16", true,
     "put part (0 the first after the base picture: image 2 of the .qip) of layer's animation at "
     "(x, y) of its picture; wait 1: the script waits one frame"},
    {0x63, "OP_SPRITE_ADD", "sprite:s8 additive:u8", true,
     "additive 1: sprite 0..2 is added onto the scene (glows); 0: drawn as usual; from the next "
     "OP_TRANS"},
    {0x64, "OP_SPRITE_ZOOM", "sprite:s8 percent:s16", true,
     "draw sprite 0..2 at percent per cent of its size (100: as it is) about its own centre "
     "(OP_ZOOM_ANCHOR 1: about OP_SPRITE_ZOOM_CENTRE's point), from the next OP_TRANS; the zoom "
     "also stacks it (OP_SPRITE): a smaller sprite goes behind, a larger one in front"},
    {0x65, "OP_SPRITE_ZOOM_CENTRE", "x:s16 y:s16", true,
     "(x, y): the point sprites zoom about when OP_ZOOM_ANCHOR is 1"},
    {0x66, "OP_ZOOM_ANIM", "layer:s8 percent:s16 ms:u32", true,
     "prepare a zoom of layer to percent per cent over ms; OP_START_ZOOMS or OP_START_MOVES_ZOOMS "
     "starts it (ms 0: nothing zooms; a hidden layer's zoom stops where it stands); a sprite's "
     "zoom also stacks it (OP_SPRITE)"},
    {0x67, "OP_START_ZOOMS", "", true, "start the prepared zooms; the script waits for them"},
    {0x68, "OP_BG_ZOOM", "percent:s16 x:s16 y:s16", true,
     "draw the background at percent per cent from the next OP_TRANS, about the centre set before "
     "it: the screen's centre (400, 300) after OP_BG, else the (x, y) of the OP_BG_ZOOM before "
     "(the part shown stays inside the picture); (x, y), a point of the 800 x 600 window, becomes "
     "the centre of the next OP_BG_ZOOM and of the zoom's recomputations while moves run; 100 "
     "turns the zoom off and the centre back to the screen's; below 100: a notice box, and 100"},
    {0x69, "OP_ZOOM_ANCHOR", "mode:s8", true,
     "mode 1: sprites zoom about OP_SPRITE_ZOOM_CENTRE's point; other: about their own centres"},
    {0x70, "OP_START_MOVES_ZOOMS", "", true,
     "start the prepared moves and zooms together; the script waits for them"},
    {0xb1, "OP_BG_ZOOM_TARGET", "x:s16 y:s16", true,
     "(x, y): the point the background's zoom centre travels to while an OP_ZOOM_ANIM of layer 0 "
     "runs, reached at its largest percent (OP_BG and OP_BG_ZOOM 100 set it back to the screen's "
     "centre, another OP_BG_ZOOM to its (x, y))"},
    // Text, choices and sound.
    {0x02, "OP_CHOICE", "count:s8", true,
     "offer count choices (1..4), one .item line each; the script waits for the player's pick and "
     "then runs its action (no item offered: it goes on at once; under OP_FULL_TEXT 1: a notice "
     "box first)"},
    {0x21, "OP_BGM", "crossFade:u8 ms:u16 name:str", false,
     "play music name (bgm.arc; .ogg added when name has no dot), looping; crossFade 1: over ms "
     "from the music before; the same music again goes on"},
    {0x22, "OP_BGM_STOP", "fade:u8 ms:u16", true,
     "stop the music: fade 1 fades it out over ms, 0 (or ms 0) stops it at once"},
    {0x23, "OP_VOICE", "flags:u8 layer:s16 track:s16 group:s16 name:str", false,
     "play voice name (voice.arc) for the message right after it (it stops the others; not while "
     "skipping); group 0 or another number: the two voice volumes of the settings; layer, track: "
     "the animation track that moves the mouth while it plays (layer -1: none); flags bit 0/1: "
     "layer/track are variable numbers"},
    {0x24, "OP_VOICE_STOP", "", true, "stop every voice"},
    {0x25, "OP_SE", "channel:s8 loop:u8 wait:u8 fadeIn:u8 ms:u16 volume:s8 laughter:u8 name:str",
     false,
     "play sound effect name (se.arc; 15 bytes at most with .ogg) on channel 0..4 at volume 0..10 "
     "tenths; loop 1 loops; wait 1: the script waits for its end, and a left click anywhere (not "
     "Enter) stops the effect and ends the wait, so a looping one with wait 1 holds the script "
     "until a click; fadeIn 1 over ms; laughter 1: a laugh the player may turn off; effects muted, "
     "or a laugh turned off: it does not play and nothing waits; while skipping only a looping one "
     "plays, and nothing waits"},
    {0x26, "OP_SE_STOP", "channel:s8", true, "stop the sound effect on channel 0..4"},
    {0x27, "OP_VOICE2", "group:s16 name:str", false,
     "play voice name (voice.arc) besides the others, for no message, not while skipping (group as "
     "OP_VOICE)"},
    {0x28, "OP_SE_VOLUME", "channel:s8 volume:s8", true,
     "set the volume of the sound effect on channel 0..4 to volume 0..10 tenths"},
    {0x41, "OP_TEXT", "id:u16 colour:s8 text:str", false,
     "show text in the message window and wait for the player; id 0..4095, once per message of the "
     "script, marks it read (under OP_SCRIPT_NO's number); colour 0..15 (0 white, the usual); \\n "
     "breaks a line; 3 lines of 48 bytes at the normal size (OP_TEXT_SIZE), more is not shown; "
     "v993 above 0: the text reveals over v993 ms, a click does not hurry it, the player cannot "
     "hide the window, open the backlog or the menu, or quick save or load meanwhile, and once "
     "whole it goes on by itself; v995 not 0: the message counts as unread for read-skip"},
    {0x42, "OP_NAMED_TEXT", "id:u16 nameColour:s8 textColour:s8 name:str text:str", false,
     "as OP_TEXT (id, text, textColour), with the speaker's name on the name plate in "
     "nameColour"},
    {0xb6, "OP_APPEND_TEXT", "id:u16 text:str", false,
     "add text to the message on screen and wait for the player again; id as OP_TEXT's (no message "
     "shown, or full-text mode: a notice box, and nothing is added)"},
    // Pictures, effects, regions and movie.
    {0x4d, "OP_SHAKE", "type:s8 repetitions:s8 param:s16", true,
     "type 1 shake the screen, 2 waves across, 3 waves down, 4 negative flashes, repetitions "
     "times, and the script waits; -1: on and on until OP_SHAKE_OFF, and the script goes on (0 "
     "too, but a wave with 0 stops at once); a left click (not Enter) ends it unless repetitions "
     "is negative; param: shake strength 0.., wave height in pixels; nothing while skipping or "
     "with EffectSkip set"},
    {0x4e, "OP_WEATHER", "kind:s8 density:s8 fill:u8", true,
     "weather over the scene: kind 0 none, 1 small snow, 2 rain, 3 large snow, 4 and 5 large "
     "snow drifting left and right; density 0 or 1 (more); fill 1 starts with the screen full"},
    {0x50, "OP_REGION_TABLE", "name:str", false,
     "load the clickable regions name.tbl (CHIP.ARC, with the map .msk it names); a region is "
     "enabled while the variable the table names for it is not 0 (the table of tessivon-kit tbl "
     "without --var names v0 for each, which is 0 in a new game: no region is enabled and every "
     "click reads as none); the arrow keys move over the table's grid (--cell), none without it; "
     "read the player's pick with OP_REGION_READ in a loop; OP_REGION_FREE drops them"},
    {0x51, "OP_REGION_READ", "clicked:s16 hovered:s16", true,
     "v[clicked] = 1 when the player confirmed (left click, Enter, the pad's button 0), -1 when "
     "cancelled (right click, Space, the pad's button 1), else 0; v[hovered] = the enabled region "
     "under the pointer or picked with the arrow keys (0: none; a region whose table variable is 0 "
     "is not enabled, OP_REGION_TABLE), the only place the region comes from; ends the frame (loop "
     "on it)"},
    {0x52, "OP_REGION_FREE", "ignored:u8", true, "drop the clickable regions (ignored: any value)"},
    {0x53, "OP_OVERLAY_PIC", "flags:u8 x:s16 y:s16 name:str", false,
     "show the picture name.qip with mask name.msk over the scene and the message window at (x, "
     "y), at once; flags bit 0/1: x/y are variable numbers"},
    {0x54, "OP_RULE_MASK", "name:str", false,
     "load name.msk (CHIP.ARC, 800 x 600) as the rule image of the rule transitions"},
    {0x55, "OP_RULE_MASK_FREE", "", true, "drop the rule image"},
    {0x56, "OP_OVERLAY_PIC_FREE", "", true, "remove the overlay picture"},
    {0x57, "OP_OVERLAY_PIC_MOVE", "x:s16 y:s16 ms:u32", true,
     "glide the overlay picture to (x, y) over ms; the script goes on"},
    {0x59, "OP_LOAD_FIL", "name:str", false,
     "load name.fil (CHIP.ARC): where its bits are set (in the background picture's coordinates) "
     "the weather is hidden"},
    {0x60, "OP_FREE_FIL", "", true, "drop the weather's name.fil: it falls everywhere again"},
    {0x61, "OP_MOVIE", "mode:s8 name:str", false,
     "play the movie file name (with its extension) from InstallSrc's folder (InstallDir's when "
     "InstallType is 2): mode 0 full screen while the script goes on, 1 full screen and the script "
     "waits, 2 over the scene half transparent and the script waits (a left click, Enter, Ctrl or "
     "the pad's buttons 0 and 2 stop a waited movie; Esc and Space do not); it stops skipping"},
    {0x62, "OP_SHAKE_OFF", "", true, "stop the shake"},
    {0x71, "OP_LOAD_FACE", "name:str", false,
     "show the face picture name.qip with mask name.msk (CHIP.ARC; 11 bytes at most) in the face "
     "window while a message (or the choice after it) is on screen: 172 x 172 (the picture's "
     "top-left), 176 px left of the message window and 8 px below its top (with MsgPos 92,410 its "
     "left 84 px are off the screen)"},
    {0x72, "OP_FREE_FACE", "", true, "remove the face picture"},
    {0x73, "OP_SMALL_SCREEN", "x:s16 y:s16 partMask:u32 flags:u8 name:str", false,
     "show the picture name.qip (parts in partMask; mask name.msk if any) as a small screen at (x, "
     "y), at the next OP_TRANS; flags bit 0/1: x/y are variable numbers"},
    {0x74, "OP_SMALL_SCREEN_SHOW", "shown:u8", true,
     "shown 1 shows the small screen, 0 hides it, at the next OP_TRANS"},
    {0x75, "OP_SMALL_SCREEN_WINDOW", "x:s16 y:s16 width:s16 height:s16", true,
     "show only the width x height window of the small screen's picture from (x, y) (past the "
     "picture's edge: a notice box, and the small screen is hidden)"},
    {0x76, "OP_SMALL_SCREEN_MOVE", "x:s16 y:s16 ms:u32", true,
     "move the small screen by (x, y) over ms (ms 0: it does not move); the script waits"},
    {0x77, "OP_SMALL_SCREEN_SCROLL", "x:s16 y:s16 ms:u32", true,
     "scroll the small screen's window to (x, y) of its picture over ms (ms 0: it does not "
     "scroll); the script waits (past the picture's edge: a notice box, and the small screen is "
     "hidden)"},
    {0x78, "OP_FLASH", "step:u8 peak:u8 additive:u8 colour:u32", true,
     "flash the screen in colour (0x00BBGGRR): its strength rises by step a frame up to peak "
     "(0..255) and falls back to 0, over and over until OP_FLASH_OFF; additive 1 adds the colour; "
     "not drawn with EffectSkip set"},
    {0x79, "OP_FLASH_OFF", "", true, "stop the flash"},
    {0xb2, "OP_EFFECT_LOAD", "slot:s8 mode:s8 name:str", false,
     "load effect animation name (effect.arc: name.qip, one image a frame, 30 at most, and "
     "name.msk; 8 bytes at most) into slot 0..2; mode: 1 colour key, 2 through the mask, 4 added, "
     "or a sum; a frame is drawn through its mask whenever name.msk has one, and mode 2 makes the "
     "mask required; a slot out of range ends the game as an effect that cannot be loaded"},
    {0xb3, "OP_EFFECT_UNLOAD", "slot:s8", true, "drop the effect animation of slot 0..2"},
    {0xb4, "OP_EFFECT_START", "slot:s8 instance:s8 loop:u8 x:u16 y:u16 ms:u32", true,
     "play slot's animation as instance 0..15 at (x, y), one pass through its frames in ms (ms 0: "
     "nothing starts); loop 1 repeats the pass"},
    {0xb5, "OP_EFFECT_STOP", "instance:s8", true, "stop effect instance 0..15"},
    {0xb7, "OP_SPRITE_OVERLAY", "sprite:s8 x:s16 y:s16 name:str", false,
     "draw the picture name.qip with mask name.msk on sprite 0..2, (x, y) from its top-left, at "
     "the next OP_TRANS"},
    {0xb8, "OP_SPRITE_OVERLAY_SHOW", "sprite:s8 shown:u8", true,
     "shown 1 shows the picture on sprite 0..2, 0 hides it, at the next OP_TRANS"},
};

// The limits the game keeps, by instruction and operand.
constexpr int64_t kVarLast = 2999;
// Used as the upper bound of every "layer" Range limit, including OP_VOICE's lip-sync layer.
constexpr int64_t kLayerLast = 3; // 0 the background, 1..3 the sprites
// The upper bound of the track ranges of OP_TRACK_END, OP_TRACK_START, OP_TRACK_STOP and OP_VOICE.
constexpr int64_t kTrackLast = 99;
// The upper bound of every "sprite" Range limit: OP_SPRITE, OP_SPRITE_SHOW, OP_SPRITE_ADD,
// OP_SPRITE_ZOOM and both sprite-overlay instructions.
constexpr int64_t kSpriteLast = 2;
// The upper bound shared by OP_SE, OP_SE_STOP and OP_SE_VOLUME.
constexpr int64_t kChannelLast = 4;
// Shared by the Name limits of picture and mask style names. OP_REGION_TABLE (9), OP_EFFECT_LOAD
// (8) and .item's script (261) give their own numbers instead.
constexpr int64_t kPictureNameMost = 11; // bytes, without .qip
// Shared by OP_BGM, OP_VOICE and OP_VOICE2. OP_SE gives its own 15, so DescribeNames lists two
// SndName groups.
constexpr int64_t kSoundNameMost = 255;  // bytes, with .ogg
// Names no operand and uses a zero mask. The helpers below pass it for any condition slot a limit
// does not need.
constexpr LimitWhen kAlways = {nullptr, LimitTest::BitsSet, 0, 0};
// Holds when the operand "layer" lies outside -1..-1, that is, whenever it is not -1. This is how
// OP_VOICE's layer and track ranges skip the no-lip-sync case.
constexpr LimitWhen kNoLipSync = {"layer", LimitTest::Outside, -1, -1};

// A variable-number limit covering v0..v{kVarLast}. The two conditions say when the operand counts
// as a variable number; both default to kAlways.
constexpr OperandLimit Var(const char* op, const char* operand, LimitWhen when = kAlways,
                           LimitWhen also = kAlways) {
    // The field order here is op, operand, kind, lo, hi, what, then the pair of conditions. Range
    // and Name fill the same shape.
    return {op, operand, LimitKind::Var, 0, kVarLast, "variable", {when, also}};
}
// The what text becomes the noun in DescribeDamageChecks's sentence. For example,
// Range("OP_TRANS", "kind", 0, 45, "transition kind") gives "a transition kind outside 0..45".
constexpr OperandLimit Range(const char* op, const char* operand, int64_t lo, int64_t hi,
                             const char* what, LimitWhen when = kAlways, LimitWhen also = kAlways) {
    return {op, operand, LimitKind::Range, lo, hi, what, {when, also}};
}
// Keeps the byte maximum in hi with lo at 0. The kind, Name or SndName, decides which of
// DescribeDamageChecks's two name lists the limit appears in.
constexpr OperandLimit Name(const char* op, const char* operand, int64_t most,
                            LimitKind kind = LimitKind::Name) {
    return {op, operand, kind, 0, most, "name", {kAlways, kAlways}};
}
// The operand is a variable number while bits of flags are set.
constexpr LimitWhen FlagSet(const char* flags, int64_t bits) {
    // The last field is unused by the bits test and left at 0. For example, FlagSet("flags", 2)
    // ties the operand to bit 1. With 0xff, as in valueIsVar, any set bit in the byte counts.
    return {flags, LimitTest::BitsSet, bits, 0};
}

// One operand may carry several rows, such as OP_VAR's value or OP_VOICE's layer, which has a Var
// row and a Range row. The row order fixes the order of the ranges and name groups
// DescribeDamageChecks prints.
const OperandLimit kOperandLimits[] = {
    Var("OP_IF", "left"),
    Var("OP_IF", "right", FlagSet("condition", 0x10)),
    // Operations 1..6 need a real variable; 4 (= v[value]) reads one at value too.
    Var("OP_VAR", "variable", {"operation", LimitTest::Between, 1, 6}),
    Var("OP_VAR", "value", {"operation", LimitTest::Between, 1, 6}, FlagSet("valueIsVar", 0xff)),
    Var("OP_VAR", "value", {"operation", LimitTest::Between, 4, 4}),
    Var("OP_TIMER_TEST", "variable"),
    Var("OP_SKIP_TO_VAR", "variable"),
    Var("OP_REGION_READ", "clicked"),
    Var("OP_REGION_READ", "hovered"),
    Range("OP_CHOICE", "count", 0, 4, "choice count"),
    Var(".item", "enabled", FlagSet("enabledIsVar", 0xff)),
    Var(".item", "variable", {"operation", LimitTest::Between, 1, 6}),
    Var(".item", "value", FlagSet("valueIsVar", 0xff)),
    Name(".item", "script", 261),
    Range("OP_LOAD_ANM", "layer", 0, kLayerLast, "layer"),
    Var("OP_LOAD_ANM", "x", FlagSet("flags", 1)),
    Var("OP_LOAD_ANM", "y", FlagSet("flags", 2)),
    Name("OP_LOAD_ANM", "name", kPictureNameMost),
    Range("OP_TRACK_END", "layer", 0, kLayerLast, "layer"),
    Range("OP_TRACK_END", "track", 0, kTrackLast, "track"),
    Range("OP_TRACK_START", "layer", 0, kLayerLast, "layer"),
    Range("OP_TRACK_START", "track", 0, kTrackLast, "track"),
    Range("OP_TRACK_STOP", "layer", 0, kLayerLast, "layer"),
    Range("OP_TRACK_STOP", "track", 0, kTrackLast, "track"),
    Range("OP_PART_POS", "layer", 0, kLayerLast, "layer"),
    Range("OP_PART_POS", "part", 0, 98, "part"),
    Var("OP_BG", "x", FlagSet("flags", 1)),
    Var("OP_BG", "y", FlagSet("flags", 2)),
    Name("OP_BG", "name", kPictureNameMost),
    Range("OP_SPRITE", "sprite", 0, kSpriteLast, "sprite"),
    // Bit 0 alone makes both positions variable numbers.
    Var("OP_SPRITE", "x", FlagSet("flags", 1)),
    Var("OP_SPRITE", "y", FlagSet("flags", 1)),
    Name("OP_SPRITE", "name", kPictureNameMost),
    Range("OP_SPRITE_SHOW", "sprite", 0, kSpriteLast, "sprite"),
    Range("OP_SPRITE_ADD", "sprite", 0, kSpriteLast, "sprite"),
    Range("OP_SPRITE_ZOOM", "sprite", 0, kSpriteLast, "sprite"),
    Range("OP_TRANS", "kind", 0, 45, "transition kind"),
    Range("OP_MOVE", "layer", 0, kLayerLast, "layer"),
    Range("OP_ZOOM_ANIM", "layer", 0, kLayerLast, "layer"),
    Name("OP_RULE_MASK", "name", kPictureNameMost),
    Name("OP_BGM", "name", kSoundNameMost, LimitKind::SndName),
    // Layer -1: no lip sync, and the track is not looked at.
    Var("OP_VOICE", "layer", FlagSet("flags", 1)),
    Var("OP_VOICE", "track", FlagSet("flags", 2)),
    Range("OP_VOICE", "layer", 0, kLayerLast, "layer", {"flags", LimitTest::BitsClear, 1, 0},
          kNoLipSync),
    Range("OP_VOICE", "track", 0, kTrackLast, "track", {"flags", LimitTest::BitsClear, 3, 0},
          kNoLipSync),
    Name("OP_VOICE", "name", kSoundNameMost, LimitKind::SndName),
    Range("OP_SE", "channel", 0, kChannelLast, "channel"),
    Name("OP_SE", "name", 15, LimitKind::SndName),
    Range("OP_SE_STOP", "channel", 0, kChannelLast, "channel"),
    Name("OP_VOICE2", "name", kSoundNameMost, LimitKind::SndName),
    Range("OP_SE_VOLUME", "channel", 0, kChannelLast, "channel"),
    Range("OP_WEATHER", "density", 0, 1, "weather density"),
    Name("OP_REGION_TABLE", "name", 9),
    Var("OP_OVERLAY_PIC", "x", FlagSet("flags", 1)),
    Var("OP_OVERLAY_PIC", "y", FlagSet("flags", 2)),
    Name("OP_OVERLAY_PIC", "name", kPictureNameMost),
    Name("OP_LOAD_FIL", "name", kPictureNameMost),
    Var("OP_SMALL_SCREEN", "x", FlagSet("flags", 1)),
    Var("OP_SMALL_SCREEN", "y", FlagSet("flags", 2)),
    Name("OP_SMALL_SCREEN", "name", kPictureNameMost),
    Name("OP_EFFECT_LOAD", "name", 8),
    Range("OP_SPRITE_OVERLAY", "sprite", 0, kSpriteLast, "sprite"),
    Name("OP_SPRITE_OVERLAY", "name", kPictureNameMost),
    Range("OP_SPRITE_OVERLAY_SHOW", "sprite", 0, kSpriteLast, "sprite"),
};

// Maps a type word from an OpRow layout to its AsmType. GetAsmTypeName gives names back that
// differ for str, target and skip.
AsmType ParseTypeName(const std::string& text) {
    // Function-local static, so the table is built once. Its nine spellings are the only ones a
    // layout may use.
    static const std::pair<const char*, AsmType> names[] = {
        {"u8", AsmType::U8},   {"s8", AsmType::S8},         {"u16", AsmType::U16},
        {"s16", AsmType::S16}, {"u32", AsmType::U32},       {"s32", AsmType::S32},
        {"str", AsmType::Str}, {"target", AsmType::Target}, {"skip", AsmType::Skip},
    };
    // A plain linear scan of nine entries; the first equal spelling wins.
    for (const auto& [name, type] : names) {
        if (text == name) {
            return type;
        }
    }
    // An unknown word, or a word without a colon, falls through to this U8 default.
    return AsmType::U8; // not reached: the table above only uses these names
}

// Builds the asm view of kOpRows in row order. ListAsmOps calls it once and caches the result, so
// the parsing runs only on first use.
std::vector<AsmOpInfo> BuildOpTable() {
    std::vector<AsmOpInfo> table;
    for (const OpRow& row : kOpRows) {
        // The fields are name, opcode, operands (filled below), trailing, a flag set only for
        // opcode 0x02 (OP_CHOICE), and the does text.
        AsmOpInfo info{row.name, row.opcode, {}, row.trailing, row.opcode == 0x02, row.does};
        // The stream splits the layout on whitespace. OP_END_GAME's empty layout yields no words
        // and so no operands.
        std::istringstream words(row.layout);
        std::string word;
        while (words >> word) {
            // The colon is searched for its first position. Every layout word in kOpRows has one,
            // for example "condition:u8".
            size_t colon = word.find(':');
            // "condition:u8" becomes {"condition", U8}. Operands keep their layout order, which is
            // also the order they are encoded in.
            info.operands.push_back({word.substr(0, colon), ParseTypeName(word.substr(colon + 1))});
        }
        table.push_back(info);
    }
    return table;
}

// Upper-cases ASCII letters only, for FindAsmOp's case-insensitive match.
std::string ToUpperAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            // In ASCII each lower-case letter lies 32 above its capital, so 'i' (105) becomes 'I'
            // (73). Other bytes, including non-ASCII ones, are left as they are.
            c = static_cast<char>(c - 32);
        }
    }
    return out;
}

} // namespace

// Copies kOperandLimits into a vector on the first call. Later calls return the same static
// vector, so the reference stays valid for the rest of the program.
const std::vector<OperandLimit>& ListOperandLimits() {
    // Function-local statics are initialised once, and C++11 makes that first initialisation
    // thread-safe.
    static const std::vector<OperandLimit> limits(std::begin(kOperandLimits),
                                                  std::end(kOperandLimits));
    return limits;
}

// The instructions after which control does not fall through to the next byte.
// DescribeDamageChecks names them as the only allowed last instruction of a script. OP_CALL_SCRIPT
// is not among them because its OP_RETURN comes back.
const std::vector<std::string>& ListStopOps() {
    static const std::vector<std::string> stops = {"OP_END_GAME", "OP_JUMP", "OP_RETURN",
                                                   "OP_GOTO_SCRIPT", "OP_END_OF_FILE"};
    return stops;
}

// Joins words as an English list with last before the final one. {"a", "b", "c"} with "or" gives
// "a, b or c"; {"a", "b"} with "and" gives "a and b"; one word stays as it is; an empty list gives
// "".
std::string JoinWords(const std::vector<std::string>& words, const char* last) {
    std::string out;
    for (size_t i = 0; i < words.size(); i++) {
        // The first word gets no separator and the final word gets " last ". Any word between gets
        // ", ". With two words, i = 1 is already the final one, so no comma appears.
        out += (i == 0                  ? ""
                : i + 1 == words.size() ? std::string(" ") + last + " "
                                        : ", ") +
               words[i];
    }
    return out;
}

namespace {

// The text broken into lines of at most width bytes at its spaces.
std::string WrapText(const std::string& text, size_t width) {
    // out collects the finished lines and line the one being filled. Words are whatever the stream
    // splits at whitespace, so runs of spaces and any newlines in text collapse.
    std::string out, line;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // A line breaks only when it already holds a word. A word longer than width therefore
        // still stands alone on its own over-long line instead of being cut. With width 10, "aa
        // bbb cccc" breaks before "cccc" because 6 + 1 + 4 = 11 > 10.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        // A single space goes between words, never before the first word of a line.
        line += (line.empty() ? "" : " ") + word;
    }
    // The last line is always ended with a newline. Empty text returns just "\n".
    return out + line + "\n";
}

// The names of a kind, grouped by their most bytes: "11 bytes (OP_BG, ...)".
std::string DescribeNames(LimitKind kind) {
    // A vector of groups rather than a map keeps the groups in the order their byte counts first
    // appear in kOperandLimits.
    std::vector<std::pair<int64_t, std::vector<std::string>>> groups;
    for (const OperandLimit& limit : kOperandLimits) {
        if (limit.kind != kind) {
            continue;
        }
        // The pseudo-instruction rows, whose op starts with '.', read as ".item's script". Real
        // instructions show only their name.
        std::string where = limit.op[0] == '.' ? std::string(limit.op) + "'s " + limit.operand
                                               : std::string(limit.op);
        // Groups are keyed by hi, the byte maximum, so each limit with the same maximum joins one
        // group.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first == limit.hi; });
        if (group == groups.end()) {
            groups.push_back({limit.hi, {where}});
        } else {
            group->second.push_back(where);
        }
    }
    std::vector<std::string> parts;
    for (const auto& [most, ops] : groups) {
        // Each group becomes, for example, "15 bytes (OP_SE)" or "255 bytes (OP_BGM, OP_VOICE and
        // OP_VOICE2)".
        parts.push_back(std::to_string(most) + " bytes (" + JoinWords(ops, "and") + ")");
    }
    // For LimitKind::Name, the table gives "261 bytes (.item's script), 11 bytes (OP_LOAD_ANM, ...
    // and OP_SPRITE_OVERLAY), 9 bytes (OP_REGION_TABLE) or 8 bytes (OP_EFFECT_LOAD)".
    return JoinWords(parts, "or");
}

} // namespace

// Builds, from the tables in this file, the paragraph on which operands make a script damaged,
// wrapped by WrapText at width bytes. Range limits are listed one by one, while Var limits are
// summed up by kVarLast alone.
std::string DescribeDamageChecks(size_t width) {
    std::vector<std::string> ranges;
    for (const OperandLimit& limit : kOperandLimits) {
        // Only Range limits are listed here. Name and SndName limits come from DescribeNames, and
        // Var limits share the single v0..v{kVarLast} phrase.
        if (limit.kind != LimitKind::Range) {
            continue;
        }
        // For example, Range("OP_CHOICE", "count", 0, 4, "choice count") gives "a choice count
        // outside 0..4".
        std::string range = std::string("a ") + limit.what + " outside " +
                            std::to_string(limit.lo) + ".." + std::to_string(limit.hi);
        // The check is on the finished text, so a range shared by many instructions, such as "a
        // layer outside 0..3", is listed once at its first place.
        if (std::find(ranges.begin(), ranges.end(), range) == ranges.end()) {
            ranges.push_back(range);
        }
    }
    std::vector<std::string> ids;
    // Finds every instruction with an operand named id, which are OP_TEXT, OP_NAMED_TEXT and
    // OP_APPEND_TEXT in table order. Renaming such an operand drops it from this sentence.
    for (const AsmOpInfo& info : ListAsmOps()) {
        for (const AsmOperand& operand : info.operands) {
            // Several id operands in one instruction would list its name more than once. Each
            // instruction in kOpRows has at most one.
            if (operand.name == "id") {
                ids.push_back(info.name);
            }
        }
    }
    // .item has no row in kOpRows, so the scan above cannot find it and it is added by hand at the
    // end.
    ids.push_back(".item");
    // The parts are joined by JoinWords, so each list reads as a sentence. The stop list, for
    // example, ends "OP_GOTO_SCRIPT or OP_END_OF_FILE".
    std::string text =
        "An operand the game cannot keep makes the script damaged: the game ends with a box "
        "saying so, and asm refuses the line. Such operands are a variable number outside v0..v" +
        std::to_string(kVarLast) + "; a label outside the script; " + JoinWords(ranges, "or") +
        "; a name longer than its record keeps, " + DescribeNames(LimitKind::Name) +
        "; a sound name longer than " + DescribeNames(LimitKind::SndName) +
        " once .ogg is added. asm also refuses an OP_CHOICE whose count and .item lines "
        "differ, a message id used twice in a script (" +
        JoinWords(ids, "and") +
        " each keep a read mark by it) and a script that ends with "
        "anything but " +
        JoinWords(ListStopOps(), "or") + ", since the game would go on past its end.";
    // Wrapping is applied to the whole paragraph, so the result is a run of lines no longer than
    // width, apart from single longer words, ending with a newline.
    return WrapText(text, width);
}

// Pointers returned by FindAsmOp and FindAsmOpByCode point into this static vector. They stay
// valid for the rest of the program.
const std::vector<AsmOpInfo>& ListAsmOps() {
    // BuildOpTable runs on the first call only; later calls share the same vector.
    static const std::vector<AsmOpInfo> table = BuildOpTable();
    return table;
}

// Accepts a name in any letter case, with or without its OP_ prefix. "if", "op_if" and "OP_IF" all
// find OP_IF. Returns nullptr when no row matches.
const AsmOpInfo* FindAsmOp(const std::string& name) {
    std::string wanted = ToUpperAscii(name);
    // rfind starting at position 0 can only match at the start, so this asks whether wanted begins
    // with "OP_".
    if (wanted.rfind("OP_", 0) != 0) {
        // The prefix is added after upper-casing, so "Op_if" is recognised as already prefixed
        // rather than turned into "OP_OP_IF".
        wanted = "OP_" + wanted;
    }
    // A linear scan in table order returns the first row with that name.
    for (const AsmOpInfo& info : ListAsmOps()) {
        if (info.name == wanted) {
            return &info;
        }
    }
    return nullptr;
}

// A linear scan in table order; returns nullptr for a byte with no row, such as 0x00.
const AsmOpInfo* FindAsmOpByCode(uint8_t opcode) {
    for (const AsmOpInfo& info : ListAsmOps()) {
        // When two rows shared an opcode, only the earlier one could be found here.
        if (info.opcode == opcode) {
            return &info;
        }
    }
    return nullptr;
}

// Gives the encoded byte size of a fixed-width operand. Target and Skip take four bytes like the
// 32-bit types.
size_t GetAsmTypeWidth(AsmType type) {
    switch (type) {
    case AsmType::U8:
    case AsmType::S8:
        return 1;
    case AsmType::U16:
    case AsmType::S16:
        return 2;
    case AsmType::U32:
    case AsmType::S32:
    case AsmType::Target:
    case AsmType::Skip:
        return 4;
    // A string has no fixed width. GetAsmFixedSize counts one byte for it instead of using this 0.
    case AsmType::Str:
        return 0;
    }
    // Reached only for a value outside the enumerators the switch names.
    return 0;
}

// Gives the readable type name. Target and Skip also show their encoding, unsigned and signed 32
// bits, and Str reads "string" rather than the layout's "str".
const char* GetAsmTypeName(AsmType type) {
    switch (type) {
    case AsmType::U8:
        return "u8";
    case AsmType::S8:
        return "s8";
    case AsmType::U16:
        return "u16";
    case AsmType::S16:
        return "s16";
    case AsmType::U32:
        return "u32";
    case AsmType::S32:
        return "s32";
    case AsmType::Str:
        return "string";
    case AsmType::Target:
        return "target u32";
    case AsmType::Skip:
        return "skip s32";
    }
    // Reached only for a value outside the named enumerators.
    return "?";
}

// Counts the opcode byte, each fixed-width operand, one byte per string and one trailing byte when
// set. For OP_IF: 1 + 1 + 2 + 2 + 4 + 1 = 11. For OP_TEXT: 1 + 2 + 1 + 1 = 5, with no trailing
// byte.
size_t GetAsmFixedSize(const AsmOpInfo& info) {
    size_t size = 1;
    for (const AsmOperand& operand : info.operands) {
        // The one byte counted for a string is all it adds here, so an instruction's full size is
        // this value plus the bytes of its string texts.
        size += operand.type == AsmType::Str ? 1 : GetAsmTypeWidth(operand.type);
    }
    // The trailing flag comes straight from the OpRow's trailing field.
    return size + (info.trailing ? 1 : 0);
}

} // namespace kit
