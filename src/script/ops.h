// The instruction set: opcode numbers and the groups of handlers that fill
// the interpreter's table.
#pragma once

#include <cstdint>

#include "script/opcodes.h"

// The interpreter's table, which the Install*Ops functions below fill: the
// handler and the name of each opcode.
struct OpTable {
    OpHandler handlers[256];
    const char* names[256]; // the OP_ constant's name, for the damaged script's line
};
// Makes run the handler of opcode, under name.
void InstallOp(OpTable& table, uint8_t opcode, OpHandler run, const char* name);

// Flow, variables, timers and system.
constexpr uint8_t OP_CHOICE = 0x02;
constexpr uint8_t OP_VAR = 0x03;
constexpr uint8_t OP_END_GAME = 0x04;
constexpr uint8_t OP_TIMER_WAIT = 0x05;
constexpr uint8_t OP_JUMP = 0x06;
constexpr uint8_t OP_GOTO_SCRIPT = 0x07;
constexpr uint8_t OP_TEXT_SIZE = 0x08;
constexpr uint8_t OP_CALL_SCRIPT = 0x09;
constexpr uint8_t OP_RETURN = 0x0a;
constexpr uint8_t OP_TIMER_START = 0x0b;
constexpr uint8_t OP_TIMER_TEST = 0x0c;
constexpr uint8_t OP_CURSOR_KIND = 0x81;
constexpr uint8_t OP_WAIT = 0x82;
constexpr uint8_t OP_LOAD_SCREEN = 0x83;
constexpr uint8_t OP_SAVE_SCREEN = 0x84;
constexpr uint8_t OP_SAVE_LOCK = 0x85;
constexpr uint8_t OP_SKIP_FLAG = 0x86;
constexpr uint8_t OP_SKIP_TO_VAR = 0x87;
constexpr uint8_t OP_NOP3 = 0x88;
constexpr uint8_t OP_CLEAR_BLOG = 0x89;
constexpr uint8_t OP_AUTO_ON = 0x8a;
constexpr uint8_t OP_CFG_SCREEN = 0x8b;
constexpr uint8_t OP_SCRIPT_NO = 0x8c;
constexpr uint8_t OP_NEXT_FRAME = 0x8d;
constexpr uint8_t OP_AUTO_SAVE = 0x8e;
constexpr uint8_t OP_CHAPTER_TITLE = 0xe0;
constexpr uint8_t OP_NOP2 = 0xe1;
constexpr uint8_t OP_QUICK_LOAD = 0xe2;
constexpr uint8_t OP_QUICK_SAVE = 0xe3;
constexpr uint8_t OP_FULL_TEXT = 0xe4;
constexpr uint8_t OP_FULL_TEXT_CLEAR = 0xe5;

// Text, choices and sound.
constexpr uint8_t OP_BGM = 0x21;
constexpr uint8_t OP_BGM_STOP = 0x22;
constexpr uint8_t OP_VOICE = 0x23;
constexpr uint8_t OP_VOICE_STOP = 0x24;
constexpr uint8_t OP_SE = 0x25;
constexpr uint8_t OP_SE_STOP = 0x26;
constexpr uint8_t OP_VOICE2 = 0x27;
constexpr uint8_t OP_SE_VOLUME = 0x28;
constexpr uint8_t OP_TEXT = 0x41;
constexpr uint8_t OP_NAMED_TEXT = 0x42;
constexpr uint8_t OP_APPEND_TEXT = 0xb6;

// Layers, animation, zoom and transitions (OP_TRANS below).
constexpr uint8_t OP_LOAD_ANM = 0x43;
constexpr uint8_t OP_TRACK_END = 0x44;
constexpr uint8_t OP_TRACK_START = 0x45;
constexpr uint8_t OP_BG = 0x46;
constexpr uint8_t OP_BG_SHOW = 0x47;
constexpr uint8_t OP_SPRITE = 0x48;
constexpr uint8_t OP_SPRITE_SHOW = 0x49;
constexpr uint8_t OP_MOVE = 0x4b;
constexpr uint8_t OP_START_MOVES = 0x4c;
constexpr uint8_t OP_TRACK_STOP = 0x4f;
constexpr uint8_t OP_PART_POS = 0x58;
constexpr uint8_t OP_SPRITE_ADD = 0x63;
constexpr uint8_t OP_SPRITE_ZOOM = 0x64;
constexpr uint8_t OP_SPRITE_ZOOM_CENTRE = 0x65;
constexpr uint8_t OP_ZOOM_ANIM = 0x66;
constexpr uint8_t OP_START_ZOOMS = 0x67;
constexpr uint8_t OP_BG_ZOOM = 0x68;
constexpr uint8_t OP_ZOOM_ANCHOR = 0x69;
constexpr uint8_t OP_START_MOVES_ZOOMS = 0x70;
constexpr uint8_t OP_BG_ZOOM_TARGET = 0xb1;
void InstallSceneOps(OpTable& table);

// Instructions of other groups that these handlers look at.
constexpr uint8_t OP_TRANS = 0x4a;

// A script name operand is copied into a buffer of this size before the
// script that holds it is replaced.
constexpr int SCRIPT_NAME_OPERAND_SIZE = 260;

// Movies.
constexpr uint8_t OP_MOVIE = 0x61;
void InstallMovieOps(OpTable& table);

void InstallFlowOps(OpTable& table);
void InstallSystemOps(OpTable& table);
void InstallTextOps(OpTable& table);
void InstallSoundOps(OpTable& table);
// Weather and its clip bit mask, effect animations, clickable regions.
void InstallEffectOps(OpTable& table);
// Shake and flash, the overlay picture, the small screen, the sprite
// overlays and the face picture.
void InstallPicsOps(OpTable& table);
