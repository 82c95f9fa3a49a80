#include "game/screens.h"

#include <cstring>

ScreenFlags gScreens;
char gChapterTitle[CHAPTER_TITLE_SIZE];

void SetSaveLock(int32_t lock) {
    gScreens.saveLock = lock;
}

int32_t IsSaveLocked() {
    return gScreens.saveLock;
}

void SetChapterTitle(const char* title) {
    memset(gChapterTitle, 0, sizeof gChapterTitle);
    size_t len = strlen(title);
    if (len < sizeof gChapterTitle)
        memcpy(gChapterTitle, title, len);
}
