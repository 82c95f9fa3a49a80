#include "base/cfg.h"

#include <cstddef>
#include <cstring>

#include "base/consts.h"
#include "base/base_blocks.h"
#include "platform/plat_store.h"

Settings gSettings;
const Settings& view::gSettings = ::gSettings;

namespace {

// How a setting is kept in the store.
enum CfgKind : uint8_t {
    CFG_BINARY, // the field's bytes
    CFG_TEXT,   // a text, ended at the field's last byte at the latest
};

// A setting in the store: its value name is the field's name.
struct CfgEntry {
    const char* name;
    size_t offset; // of the field in Settings
    uint32_t size;
    CfgKind kind;
    int32_t written; // 0: set by the installer, only read
};

#define CFG_ENTRY(field, kind, written)                                                            \
    { #field, offsetof(Settings, field), sizeof(Settings::field), kind, written }

// Every setting, in the order LoadCfg reads and SaveCfg writes them.
constexpr CfgEntry kCfgEntries[] = {
    CFG_ENTRY(InstallType, CFG_BINARY, 0),  CFG_ENTRY(AutoSkip, CFG_BINARY, 1),
    CFG_ENTRY(DisplayMode, CFG_BINARY, 1),  CFG_ENTRY(WndPos, CFG_BINARY, 1),
    CFG_ENTRY(Volume, CFG_BINARY, 1),       CFG_ENTRY(Mute, CFG_BINARY, 1),
    CFG_ENTRY(MsgPos, CFG_BINARY, 1),       CFG_ENTRY(MsgSpeed, CFG_BINARY, 1),
    CFG_ENTRY(FontShadow, CFG_BINARY, 1),   CFG_ENTRY(EnableJoyPad, CFG_BINARY, 1),
    CFG_ENTRY(SystemDraw, CFG_BINARY, 1),   CFG_ENTRY(EffectSkip, CFG_BINARY, 1),
    CFG_ENTRY(FontName, CFG_TEXT, 1),       CFG_ENTRY(InstallDir, CFG_TEXT, 0),
    CFG_ENTRY(InstallSrc, CFG_TEXT, 0),     CFG_ENTRY(AutoMsg, CFG_BINARY, 1),
    CFG_ENTRY(DisableLaugh, CFG_BINARY, 1), CFG_ENTRY(TVFrame, CFG_BINARY, 1),
    CFG_ENTRY(SkipType, CFG_BINARY, 1),     CFG_ENTRY(UseFilt, CFG_BINARY, 1),
    CFG_ENTRY(RButtonMode, CFG_BINARY, 1),  CFG_ENTRY(DeactiveSnd, CFG_BINARY, 1),
};

#undef CFG_ENTRY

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

} // namespace

int LoadCfg(const char* maker, const char* product) {
    PlatStoreKey* key = PlatOpenStoreKey(maker, product);
    if (key == nullptr) {
        return 0;
    }
    uint8_t* base = reinterpret_cast<uint8_t*>(&gSettings);
    for (const CfgEntry& e : kCfgEntries) {
        if (e.kind == CFG_TEXT) {
            ReadCfgText(key, e.name, reinterpret_cast<char*>(base + e.offset), e.size);
        } else {
            ReadCfgValue(key, e.name, base + e.offset, e.size);
        }
    }
    PlatCloseStoreKey(key);
    // Temporary files of a settings write that a kill cut short go now.
    PlatRemoveStoreLeftovers(maker, product);
    return 1;
}

int SaveCfg(const char* maker, const char* product) {
    // Read, changed and written under the store's lock, so that a store
    // another program writes meanwhile keeps its values and ours.
    PlatStoreKey* key = PlatOpenStoreKeyToChange(maker, product);
    if (key == nullptr) {
        return 1;
    }
    const uint8_t* base = reinterpret_cast<const uint8_t*>(&gSettings);
    for (const CfgEntry& e : kCfgEntries) {
        if (!e.written) {
            continue;
        }
        if (e.kind == CFG_TEXT) {
            PlatSetStoreString(key, e.name, reinterpret_cast<const char*>(base + e.offset));
        } else {
            PlatSetStoreBinary(key, e.name, base + e.offset, e.size);
        }
    }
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
