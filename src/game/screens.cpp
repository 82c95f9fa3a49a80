#include "game/screens.h"

#include <cstring>

#include "base/not_built.h"

ScreenFlags gScreens;
char gChapterTitle[CHAPTER_TITLE_SIZE];

// Not built yet: the save and load screen; nothing opens.
void OpenSaveLoad(int32_t /*resetHover*/, int32_t /*mode*/) {
    NOT_BUILT_YET();
}

void CloseSaveLoad(uint32_t /*extraMs*/) {
    NOT_BUILT_YET();
}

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
