// The settings block and its store.
#pragma once

#include <cstdint>

#include "base/consts.h"

constexpr int VOLUME_CLASS_COUNT = 4;
constexpr int FONT_NAME_SIZE = 1024;
constexpr int PATH_SIZE = 260;

// The message window's size and the screen it must stay on.

struct CfgPoint {
    int32_t x;
    int32_t y;
};

struct Settings {
    int32_t InstallType;
    int32_t Volume[VOLUME_CLASS_COUNT];
    int32_t MsgSpeed;
    int32_t AutoMsg;
    int32_t SkipType;
    int32_t RButtonMode;
    int32_t UseFilt;
    int32_t AutoSkip;
    int32_t DisplayMode;
    int32_t Mute[VOLUME_CLASS_COUNT];
    int32_t FontShadow;
    int32_t EnableJoyPad;
    int32_t SystemDraw;
    int32_t EffectSkip;
    int32_t DeactiveSnd;
    int32_t DisableLaugh;
    int32_t TVFrame;
    CfgPoint WndPos;
    CfgPoint MsgPos;
    char FontName[FONT_NAME_SIZE];
    char InstallDir[PATH_SIZE];
    char InstallSrc[PATH_SIZE];
};
// Read-only view of gSettings (base/base_blocks.h); written only by base/.
namespace view {
extern const Settings& gSettings;
} // namespace view

// Reads the settings from the key software\<maker>\<product>. 0 when the key
// cannot be opened (nothing is created).
int LoadCfg(const char* maker, const char* product);
// Writes the changeable settings back over the store as it is then, under the
// lock another program's change of the store takes (PlatOpenStoreKeyToChange:
// waited for a few seconds at most). 1 when they were written or the key no
// longer exists; 0 when the store could not be written.
int SaveCfg(const char* maker, const char* product);

int32_t GetInstallType();
int32_t GetVolume(int32_t cls);
void SetVolume(int32_t value, int32_t cls);
int32_t GetMsgSpeed();
void SetMsgSpeed(int32_t value);
int32_t GetAutoMsg();
void SetAutoMsg(int32_t value);
int32_t GetSkipType();
void SetSkipType(int32_t value);
int32_t GetRButtonMode();
int32_t GetUseFilt();
int32_t GetAutoSkip();
void SetAutoSkip(int32_t value);
int32_t GetDisplayMode();
void SetDisplayMode(int32_t value);
int32_t GetMute(int32_t cls);
void SetMute(int32_t value, int32_t cls);
int32_t GetFontShadow();
int32_t GetEnableJoyPad();
int32_t GetSystemDraw();
void SetSystemDraw(int32_t value);
int32_t GetEffectSkip();
void SetEffectSkip(int32_t value);
int32_t GetDeactiveSnd();
void SetDeactiveSnd(int32_t value);
int32_t GetDisableLaugh();
void SetDisableLaugh(int32_t value);
int32_t GetTVFrame();
void SetTVFrame(int32_t value);
void GetWndPos(CfgPoint* out);
void SetWndPos(const CfgPoint* point);
// The message window position, pulled back onto the screen when it would
// cross the right or bottom edge (only the copy is corrected).
void GetMsgPos(CfgPoint* out);
const char* GetFontName();
void SetFontName(const char* name);
const char* GetInstallDir();
const char* GetInstallSrc();
