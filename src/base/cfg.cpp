#include "base/cfg.h"

#include <cstring>

#include "base/consts.h"
#include "platform/plat_store.h"

Settings gSettings;

namespace {

// Reads one value into its field. A value that is missing, or larger than the
// field, leaves the field as it was; the stored type does not matter.
void ReadCfgValue(PlatStoreKey* key, const char* name, void* field, uint32_t fieldSize) {
    uint8_t buf[FONT_NAME_SIZE];
    uint32_t size = fieldSize;
    if (PlatQueryStoreValue(key, name, buf, &size) == 1 && size <= fieldSize) {
        memcpy(field, buf, size);
    }
}

void ReadCfgText(PlatStoreKey* key, const char* name, char* field, uint32_t fieldSize) {
    ReadCfgValue(key, name, field, fieldSize);
    // A stored text that fills the whole field has no room for its NUL; end it
    // at the last byte so no reader runs past the field.
    field[fieldSize - 1] = '\0';
}

void WriteCfgValue(PlatStoreKey* key, const char* name, const void* field, uint32_t size) {
    PlatSetStoreBinary(key, name, field, size);
}

} // namespace

int LoadCfg(const char* maker, const char* product) {
    PlatStoreKey* key = PlatOpenStoreKey(maker, product);
    if (key == nullptr) {
        return 0;
    }
    Settings& s = gSettings;
    ReadCfgValue(key, "InstallType", &s.InstallType, sizeof s.InstallType);
    ReadCfgValue(key, "AutoSkip", &s.AutoSkip, sizeof s.AutoSkip);
    ReadCfgValue(key, "DisplayMode", &s.DisplayMode, sizeof s.DisplayMode);
    ReadCfgValue(key, "WndPos", &s.WndPos, sizeof s.WndPos);
    ReadCfgValue(key, "Volume", s.Volume, sizeof s.Volume);
    ReadCfgValue(key, "Mute", s.Mute, sizeof s.Mute);
    ReadCfgValue(key, "MsgPos", &s.MsgPos, sizeof s.MsgPos);
    ReadCfgValue(key, "MsgSpeed", &s.MsgSpeed, sizeof s.MsgSpeed);
    ReadCfgValue(key, "FontShadow", &s.FontShadow, sizeof s.FontShadow);
    ReadCfgValue(key, "EnableJoyPad", &s.EnableJoyPad, sizeof s.EnableJoyPad);
    ReadCfgValue(key, "SystemDraw", &s.SystemDraw, sizeof s.SystemDraw);
    ReadCfgValue(key, "EffectSkip", &s.EffectSkip, sizeof s.EffectSkip);
    ReadCfgText(key, "FontName", s.FontName, sizeof s.FontName);
    ReadCfgText(key, "InstallDir", s.InstallDir, sizeof s.InstallDir);
    ReadCfgText(key, "InstallSrc", s.InstallSrc, sizeof s.InstallSrc);
    ReadCfgValue(key, "AutoMsg", &s.AutoMsg, sizeof s.AutoMsg);
    ReadCfgValue(key, "DisableLaugh", &s.DisableLaugh, sizeof s.DisableLaugh);
    ReadCfgValue(key, "TVFrame", &s.TVFrame, sizeof s.TVFrame);
    ReadCfgValue(key, "SkipType", &s.SkipType, sizeof s.SkipType);
    ReadCfgValue(key, "UseFilt", &s.UseFilt, sizeof s.UseFilt);
    ReadCfgValue(key, "RButtonMode", &s.RButtonMode, sizeof s.RButtonMode);
    ReadCfgValue(key, "DeactiveSnd", &s.DeactiveSnd, sizeof s.DeactiveSnd);
    PlatCloseStoreKey(key);
    return 1;
}

int SaveCfg(const char* maker, const char* product) {
    PlatStoreKey* key = PlatOpenStoreKey(maker, product);
    if (key == nullptr) {
        return 1;
    }
    const Settings& s = gSettings;
    WriteCfgValue(key, "AutoSkip", &s.AutoSkip, sizeof s.AutoSkip);
    WriteCfgValue(key, "DisplayMode", &s.DisplayMode, sizeof s.DisplayMode);
    WriteCfgValue(key, "WndPos", &s.WndPos, sizeof s.WndPos);
    WriteCfgValue(key, "Volume", s.Volume, sizeof s.Volume);
    WriteCfgValue(key, "Mute", s.Mute, sizeof s.Mute);
    WriteCfgValue(key, "MsgPos", &s.MsgPos, sizeof s.MsgPos);
    WriteCfgValue(key, "MsgSpeed", &s.MsgSpeed, sizeof s.MsgSpeed);
    WriteCfgValue(key, "FontShadow", &s.FontShadow, sizeof s.FontShadow);
    WriteCfgValue(key, "EnableJoyPad", &s.EnableJoyPad, sizeof s.EnableJoyPad);
    WriteCfgValue(key, "SystemDraw", &s.SystemDraw, sizeof s.SystemDraw);
    WriteCfgValue(key, "EffectSkip", &s.EffectSkip, sizeof s.EffectSkip);
    PlatSetStoreString(key, "FontName", s.FontName);
    WriteCfgValue(key, "AutoMsg", &s.AutoMsg, sizeof s.AutoMsg);
    WriteCfgValue(key, "DisableLaugh", &s.DisableLaugh, sizeof s.DisableLaugh);
    WriteCfgValue(key, "TVFrame", &s.TVFrame, sizeof s.TVFrame);
    WriteCfgValue(key, "SkipType", &s.SkipType, sizeof s.SkipType);
    WriteCfgValue(key, "UseFilt", &s.UseFilt, sizeof s.UseFilt);
    WriteCfgValue(key, "RButtonMode", &s.RButtonMode, sizeof s.RButtonMode);
    WriteCfgValue(key, "DeactiveSnd", &s.DeactiveSnd, sizeof s.DeactiveSnd);
    return PlatCloseStoreKey(key);
}

namespace {
// A volume class from outside 0..3 selects nothing.
bool IsVolumeClass(int32_t cls) {
    return cls >= 0 && cls < VOLUME_CLASS_COUNT;
}
} // namespace

int32_t GetInstallType() {
    return gSettings.InstallType;
}
int32_t GetVolume(int32_t cls) {
    return IsVolumeClass(cls) ? gSettings.Volume[cls] : 0;
}
void SetVolume(int32_t value, int32_t cls) {
    if (IsVolumeClass(cls)) {
        gSettings.Volume[cls] = value;
    }
}
int32_t GetMsgSpeed() {
    return gSettings.MsgSpeed;
}
void SetMsgSpeed(int32_t value) {
    gSettings.MsgSpeed = value;
}
int32_t GetAutoMsg() {
    return gSettings.AutoMsg;
}
void SetAutoMsg(int32_t value) {
    gSettings.AutoMsg = value;
}
int32_t GetSkipType() {
    return gSettings.SkipType;
}
void SetSkipType(int32_t value) {
    gSettings.SkipType = value;
}
int32_t GetRButtonMode() {
    return gSettings.RButtonMode;
}
int32_t GetUseFilt() {
    return gSettings.UseFilt;
}
int32_t GetAutoSkip() {
    return gSettings.AutoSkip;
}
void SetAutoSkip(int32_t value) {
    gSettings.AutoSkip = value;
}
int32_t GetDisplayMode() {
    return gSettings.DisplayMode;
}
void SetDisplayMode(int32_t value) {
    gSettings.DisplayMode = value;
}
int32_t GetMute(int32_t cls) {
    return IsVolumeClass(cls) ? gSettings.Mute[cls] : 0;
}
void SetMute(int32_t value, int32_t cls) {
    if (IsVolumeClass(cls)) {
        gSettings.Mute[cls] = value;
    }
}
int32_t GetFontShadow() {
    return gSettings.FontShadow;
}
int32_t GetEnableJoyPad() {
    return gSettings.EnableJoyPad;
}
int32_t GetSystemDraw() {
    return gSettings.SystemDraw;
}
void SetSystemDraw(int32_t value) {
    gSettings.SystemDraw = value;
}
int32_t GetEffectSkip() {
    return gSettings.EffectSkip;
}
void SetEffectSkip(int32_t value) {
    gSettings.EffectSkip = value;
}
int32_t GetDeactiveSnd() {
    return gSettings.DeactiveSnd;
}
void SetDeactiveSnd(int32_t value) {
    gSettings.DeactiveSnd = value;
}
int32_t GetDisableLaugh() {
    return gSettings.DisableLaugh;
}
void SetDisableLaugh(int32_t value) {
    gSettings.DisableLaugh = value;
}
int32_t GetTVFrame() {
    return gSettings.TVFrame;
}
void SetTVFrame(int32_t value) {
    gSettings.TVFrame = value;
}
void GetWndPos(CfgPoint* out) {
    *out = gSettings.WndPos;
}
void SetWndPos(const CfgPoint* point) {
    gSettings.WndPos = *point;
}

void GetMsgPos(CfgPoint* out) {
    *out = gSettings.MsgPos;
    if (int64_t{out->x} + MSG_WND_WIDTH > SCREEN_WIDTH) {
        out->x = SCREEN_WIDTH - MSG_WND_WIDTH;
    }
    if (int64_t{out->y} + MSG_WND_HEIGHT > SCREEN_HEIGHT) {
        out->y = SCREEN_HEIGHT - MSG_WND_HEIGHT;
    }
}

const char* GetFontName() {
    return gSettings.FontName;
}

void SetFontName(const char* name) {
    // Names that do not fit are cut, never written past the field.
    strncpy(gSettings.FontName, name, FONT_NAME_SIZE - 1);
    gSettings.FontName[FONT_NAME_SIZE - 1] = '\0';
}

const char* GetInstallDir() {
    return gSettings.InstallDir;
}
const char* GetInstallSrc() {
    return gSettings.InstallSrc;
}
