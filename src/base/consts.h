// The game's fixed names and sizes, spelled once: its title, where its settings
// are kept, the archives it reads and the size of its screen.
#pragma once

// The game's title: the caption of the window and of every message box.
constexpr const char* GAME_TITLE = "tessivon";
// The window class name, also the name of the single-instance lock.
constexpr const char* WND_CLASS_NAME = "tessivon";
// The settings key is software\<CFG_MAKER>\<CFG_PRODUCT>.
constexpr const char* CFG_MAKER = "Vorn";
constexpr const char* CFG_PRODUCT = "tessivon";

// The chapter title the script sets: at most 26 bytes and the NUL.
constexpr int CHAPTER_TITLE_SIZE = 27;
