#include "game/screens.h"

#include <cstring>

ScreenFlags gScreens;
CfgScreen gCfg;
char gChapterTitle[CHAPTER_TITLE_SIZE];

// Placeholders until the screens are built.
void OpenSaveLoad(int32_t /*resetHover*/, int32_t /*mode*/) {}

void OpenCfgScreen(int32_t /*page*/) {}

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
