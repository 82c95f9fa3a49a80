// The headless backend's input: the key names of the input file and what its
// key and pad events do to the device mirror (plat_input.cpp).
#include "platform/plat_input.h"
#include "platform/plat_input_impl.h"
#include "platform/plat_window.h"

#include <cstdlib>

namespace {

// Pairs an input-file key name with a mirror key code; several names may share one code, e.g.
// "ctrl" and "lcontrol" both give 0x1D.
struct KeyName {
    const char* name;
    int code; // the key code of the mirror's table
};
const KeyName kKeyNames[] = {
    {"escape", 0x01}, {"esc", 0x01},      {"backspace", 0x0E}, {"tab", 0x0F},      {"return", 0x1C},
    {"enter", 0x1C},  {"control", 0x1D},  {"ctrl", 0x1D},      {"lcontrol", 0x1D}, {"shift", 0x2A},
    {"alt", 0x38},    {"space", 0x39},    {"kp7", 0x47},       {"kp8", 0x48},      {"kp9", 0x49},
    {"kp4", 0x4B},    {"kp5", 0x4C},      {"kp6", 0x4D},       {"kp1", 0x4F},      {"kp2", 0x50},
    {"kp3", 0x51},    {"kp0", 0x52},      {"kpenter", 0x9C},   {"rcontrol", 0x9D}, {"home", 0xC7},
    {"up", 0xC8},     {"pageup", 0xC9},   {"left", 0xCB},      {"right", 0xCD},    {"end", 0xCF},
    {"down", 0xD0},   {"pagedown", 0xD1}, {"insert", 0xD2},    {"delete", 0xD3},
};

// Letters and digits by their place on the keyboard.
const char kLetterRows[] = "qwertyuiop"; // 0x10..0x19
const char kLetterRow2[] = "asdfghjkl";  // 0x1E..0x26
const char kLetterRow3[] = "zxcvbnm";    // 0x2C..0x32
// F1..F10 run 0x3B..0x44, but F11 and F12 jump to 0x57 and 0x58, so the code is picked by index
// n-1 rather than computed.
constexpr int kFunctionKeys[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                   0x41, 0x42, 0x43, 0x44, 0x57, 0x58};
constexpr int kPadDirFirst = 33; // paddown up/down/left/right: 33..36

// Returns the row's first code plus the letter's index: 'd' is index 2 of the row starting at
// 0x1E, so it gives 0x20.
int LetterCode(char c) {
    struct Row {
        const char* keys;
        int first;
    };
    const Row rows[] = {{kLetterRows, 0x10}, {kLetterRow2, 0x1E}, {kLetterRow3, 0x2C}};
    for (const Row& row : rows) {
        for (int i = 0; row.keys[i]; ++i) {
            if (row.keys[i] == c) {
                return row.first + i;
            }
        }
    }
    return -1;
}

} // namespace

int PlatHeadlessKeyCode(const std::string& s) {
    if (s.size() == 1 && s[0] >= 'a' && s[0] <= 'z') {
        return LetterCode(s[0]);
    }
    // Digits 1..9 are consecutive from 0x02 ('5' gives 0x06); 0 comes after 9 at 0x0B.
    if (s.size() == 1 && s[0] >= '1' && s[0] <= '9') {
        return 0x02 + (s[0] - '1');
    }
    if (s == "0") {
        return 0x0B;
    }
    if ((s.size() == 2 || s.size() == 3) && s[0] == 'f') {
        int n = atoi(s.c_str() + 1);
        // atoi alone would accept "f05" or "f1x"; comparing the digits back rejects them: "f05"
        // gives n=5, but "5" differs from "05".
        if (n >= 1 && n <= 12 && std::to_string(n) == s.substr(1)) {
            return kFunctionKeys[n - 1];
        }
    }
    for (const KeyName& k : kKeyNames) {
        if (s == k.name) {
            return k.code;
        }
    }
    return -1;
}

void PlatHeadlessKeyEvent(int code, int down) {
    // Either Alt key held in the mirror counts; unlike the sdl path, this backend posts the
    // display-mode command itself.
    int alt = PlatMirrorIsKeyDown(PLAT_KEY_LALT) || PlatMirrorIsKeyDown(PLAT_KEY_RALT);
    if (PlatMirrorKeyEvent(code, down, alt)) {
        PlatPostMessage(PMSG_COMMAND, int32_t(PLAT_CMD_TOGGLE_DISPLAY));
    }
}

void PlatHeadlessPadEvent(int pad, int down) {
    // 33..36 become directions 0..3; pad 1 is button 0, so pad 11 gives button 10, which the
    // mirror ignores; pad 0 or below does nothing.
    if (pad >= kPadDirFirst && pad < kPadDirFirst + 4) {
        PlatMirrorPadDir(pad - kPadDirFirst, down);
    } else if (pad >= 1) {
        PlatMirrorPadButton(pad - 1, down);
    }
}
