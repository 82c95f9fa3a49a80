/*
 * Plays the demo sound requests listed in the install directory's "demosnd.txt", one line at a
 * time, in file order. Music and effects are skipped while their class is muted.
 */
#include "game/demo_sound.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/plat_file.h"
#include "shell/cfg.h"
#include "sound/sndmgr.h"

namespace {

constexpr size_t kMaxFileBytes = 4096;
constexpr int32_t kMusicClass = 0;
constexpr int32_t kSeClass = 1;

// Accepts only 1 to 9 plain digits, so there is no sign and no overflow of long. For example,
// "1500" with max 600000 gives 1500 and true, and "-5" is refused.
bool ParseCount(const std::string& text, long max, long* value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = strtol(text.c_str(), nullptr, 10);
    return *value <= max;
}

void RunDemoSoundLine(const std::string& line) {
    char word[16], a[64], b[64];
    // n counts the fields filled, so a blank line gives n < 1. A trailing '\r' is whitespace to
    // %s, so CRLF lines parse too.
    int n = sscanf(line.c_str(), "%15s %63s %63s", word, a, b);
    if (n < 1 || word[0] == '#')
        return;
    std::string kind = word;
    long number = 0;
    if (kind == "bgm" && n == 3 && ParseCount(b, 600000, &number)) {
        if (!GetMute(kMusicClass))
            PlayBgm(gSndMgr, a, GetVolume(kMusicClass), number > 0, uint32_t(number));
    } else if (kind == "se" && n == 3 && ParseCount(a, SND_CHANNEL_COUNT - 1, &number)) {
        if (!GetMute(kSeClass))
            PlaySnd(gSndMgr, int32_t(number), b, SND_SE, GetVolume(kSeClass), 0, 0, 0);
    }
}

} // namespace

void StartDemoSound() {
    std::string path = std::string(GetInstallDir()) + "\\demosnd.txt";
    FILE* fp = PlatOpenFile(path.c_str(), "rb");
    if (fp == nullptr)
        return;
    char buf[kMaxFileBytes];
    // Bytes past 4096 are dropped, and a line cut there still runs as read.
    size_t got = fread(buf, 1, sizeof buf, fp);
    fclose(fp);
    std::string text(buf, got);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        RunDemoSoundLine(text.substr(pos, end - pos));
        pos = end + 1;
    }
}
