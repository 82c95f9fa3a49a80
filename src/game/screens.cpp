#include "game/screens.h"

#include <cstring>

#include "base/not_built.h"

ScreenFlags gScreens;
CfgScreen gCfg;
char gChapterTitle[CHAPTER_TITLE_SIZE];

// Not built yet: the settings screen; nothing opens.
void OpenCfgScreen(int32_t /*page*/) {
    NOT_BUILT_YET();
}

// Not built yet: the settings screen's input; the screen never opens.
int32_t MoveCfgCursorUp() {
    NOT_BUILT_YET();
    return 0;
}

int32_t MoveCfgCursorDown() {
    NOT_BUILT_YET();
    return 0;
}

int32_t MoveCfgCursorLeft() {
    NOT_BUILT_YET();
    return 0;
}

int32_t MoveCfgCursorRight() {
    NOT_BUILT_YET();
    return 0;
}

void SetCfgItem(int32_t /*item*/) {
    NOT_BUILT_YET();
}

int32_t HitTestCfg(int32_t /*x*/, int32_t /*y*/) {
    NOT_BUILT_YET();
    return 0;
}

void ApplyCfgItem(WndHandle /*window*/) {
    NOT_BUILT_YET();
}

void CloseCfgScreen(uint32_t /*extraMs*/) {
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
