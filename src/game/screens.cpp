/*
 * Holds the flags shared by the full-screen pages and the chapter title, each exposed read-only
 * through a view alias; a title too long to fit leaves it empty.
 */
#include "game/screens.h"
#include "game/game_blocks.h"

#include <cstring>

ScreenFlags gScreens;
const ScreenFlags& view::gScreens = ::gScreens;
char gChapterTitle[CHAPTER_TITLE_SIZE];
const char (&view::gChapterTitle)[CHAPTER_TITLE_SIZE] = ::gChapterTitle;

void SetSaveLock(int32_t lock) {
    gScreens.saveLock = lock;
}

int32_t IsSaveLocked() {
    return gScreens.saveLock;
}

void SetChapterTitle(const char* title) {
    memset(gChapterTitle, 0, sizeof gChapterTitle);
    size_t len = strlen(title);
    if (len < sizeof gChapterTitle) {
        memcpy(gChapterTitle, title, len);
    }
}
