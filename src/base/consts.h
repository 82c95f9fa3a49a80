// The game's fixed names and sizes, spelled once: its title, where its settings
// are kept, the archives it reads and the size of its screen.
#pragma once

#include <cstdint>

// The game's title: the caption of the window and of every message box.
constexpr const char* GAME_TITLE = "tessivon";
// The window class name, also the name of the single-instance lock.
constexpr const char* WND_CLASS_NAME = "tessivon";
// The settings key is software\<CFG_MAKER>\<CFG_PRODUCT>.
constexpr const char* CFG_MAKER = "Vorn";
constexpr const char* CFG_PRODUCT = "tessivon";

// The chapter title the script sets: at most 26 bytes and the NUL.
constexpr int CHAPTER_TITLE_SIZE = 27;

// The game screen, in a window or full screen; every full-screen surface, the
// rule images and the dimming mask have this size too.
constexpr int32_t SCREEN_WIDTH = 800;
constexpr int32_t SCREEN_HEIGHT = 600;
// The message window and its layers; it must stay on the screen.
constexpr int32_t MSG_WND_WIDTH = 616;
constexpr int32_t MSG_WND_HEIGHT = 182;

// The archives, under the install directory or the install source.
constexpr const char* SCRIPT_ARCHIVE = "RIO.ARC"; // scripts
constexpr const char* CHIP_ARCHIVE = "CHIP.ARC";  // pictures, masks, animations, tables
constexpr const char* EFFECT_ARCHIVE = "effect.arc";
constexpr const char* BGM_ARCHIVE = "bgm.arc";
constexpr const char* SE_ARCHIVE = "se.arc";
constexpr const char* VOICE_ARCHIVE = "voice.arc";
