#include "base/errtext.h"
#include "base/base_blocks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/plat_dialog.h"
#include "platform/plat_text.h"
#include "platform/plat_window.h"

ErrorTexts gErrorTexts;
const ErrorTexts& view::gErrorTexts = ::gErrorTexts;
QuitState gQuit;
const QuitState& view::gQuit = ::gQuit;

namespace {

// The string table, in code page 932. The comment beside each gives its text.
const char* const kErrorTextTable[ERROR_TEXT_COUNT] = {
    // 1: ＭＳ ゴシック
    "\x82l\x82r \x83S\x83V\x83"
    "b\x83N",
    // 2-4: (予約)
    "(\x97\x5C\x96\xF1)",
    "(\x97\x5C\x96\xF1)",
    "(\x97\x5C\x96\xF1)",
    // 5: DirectX8以降を使用してください
    "DirectX8\x88\xC8\x8D~\x82\xF0\x8Eg\x97p\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2",
    // 6: Plus!又はIE4以降をインストールしてください
    "Plus!\x96\x94\x82\xCDIE4\x88\xC8\x8D~\x82\xF0\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2",
    // 7: DirectDraw初期化に失敗しました
    "DirectDraw\x8F\x89\x8A\xFA\x89\xBB\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD",
    // 8: DirectSound初期化に失敗しました
    "DirectSound\x8F\x89\x8A\xFA\x89\xBB\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD",
    // 9: DirectInput初期化に失敗しました
    "DirectInput\x8F\x89\x8A\xFA\x89\xBB\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD",
    // 10: アプリケーション初期化エラーです
    "\x83"
    "A\x83v\x83\x8A\x83P\x81[\x83V\x83\x87\x83\x93\x8F\x89\x8A\xFA\x89\xBB\x83G\x83\x89\x81["
    "\x82\xC5"
    "\x82\xB7",
    // 11: レジストリエラーです
    "\x83\x8C\x83W\x83X\x83g\x83\x8A\x83G\x83\x89\x81[\x82\xC5\x82\xB7",
    // 12: 本ソフトはサスペンドに対応していません
    "\x96{"
    "\x83\x5C\x83t\x83g\x82\xCD\x83T\x83X\x83y\x83\x93\x83h\x82\xC9\x91\xCE\x89\x9E\x82\xB5\x82"
    "\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1",
    // 13: 不明なエラーが発生しました
    "\x95s\x96\xBE\x82\xC8\x83G\x83\x89\x81["
    "\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD",
    // 14: メモリアロケーションエラー
    "\x83\x81\x83\x82\x83\x8A\x83"
    "A\x83\x8D\x83P\x81[\x83V\x83\x87\x83\x93\x83G\x83\x89\x81[",
    // 15: ファイル[%s]がオープンできません
    "\x83t\x83@\x83"
    "C\x83\x8B[%s]\x82\xAA\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",
    // 16: ドライバ又はハードウェアに互換性が無い為、動画が再生できません
    //     『トラブルシューティング』の動画が再生できないの項を参照してください。
    "\x83h\x83\x89\x83"
    "C\x83o\x96\x94\x82\xCD\x83n\x81[\x83h\x83"
    "E\x83"
    "F\x83"
    "A\x82\xC9\x8C\xDD\x8A\xB7\x90\xAB\x82\xAA\x96\xB3\x82\xA2\x88\xD7\x81"
    "A\x93\xAE\x89\xE6\x82\xAA\x8D\xC4\x90\xB6\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n"
    "\x81w\x83g\x83\x89\x83u\x83\x8B\x83V\x83\x85\x81[\x83"
    "e\x83"
    "B\x83\x93\x83O\x81x\x82\xCC\x93\xAE\x89\xE6\x82\xAA\x8D\xC4\x90\xB6\x82\xC5\x82\xAB\x82\xC8"
    "\x82"
    "\xA2\x82\xCC\x8D\x80\x82\xF0\x8EQ\x8F\xC6\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B",
    // 17: スクリプト実行エラー
    "\x83X\x83N\x83\x8A\x83v\x83g\x8E\xC0\x8Ds\x83G\x83\x89\x81[",
};

// Length of the longest prefix of text, at most limit bytes, that does not
// end inside a double-byte character.
size_t FitDoubleByteText(const char* text, size_t limit) {
    size_t i = 0;
    while (text[i] != '\0') {
        size_t step = 1;
        if (PlatIsLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0') {
            step = 2;
        }
        if (i + step > limit) {
            break;
        }
        i += step;
    }
    return i;
}

} // namespace

const char* GetErrorText(int id) {
    for (int i = 0; i < ERROR_TEXT_COUNT; i++) {
        memset(gErrorTexts.slot[i], 0, ERROR_TEXT_SIZE);
        snprintf(gErrorTexts.slot[i], ERROR_TEXT_SIZE, "%s", kErrorTextTable[i]);
    }
    if (id < 1 || id > ERROR_TEXT_COUNT) {
        static const char kNone[] = "";
        return kNone;
    }
    return gErrorTexts.slot[id - 1];
}

void FormatMsgBoxText(char* out, const char* format, va_list args) {
    // The full text may be longer than the box's buffer; format it whole first
    // so the cut can be placed on a character boundary.
    char full[4096];
    vsnprintf(full, sizeof full, format, args);
    size_t len = FitDoubleByteText(full, MSGBOX_TEXT_SIZE - 3);
    memcpy(out, full, len);
    out[len] = '\r';
    out[len + 1] = '\n';
    out[len + 2] = '\0';
}

int ShowMessageBox(WndHandle owner, uint32_t type, const char* caption, const char* format, ...) {
    char text[MSGBOX_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    FormatMsgBoxText(text, format, args);
    va_end(args);
    return PlatMessageBox(owner != WND_NONE, text, caption, type);
}

void QuitGame(WndHandle /*window*/) {
    gQuit.quitConfirmed = 1;
    PlatPostMessage(PMSG_CLOSE);
}

void NoteFatalError() {
    gQuit.fatalError = 1;
}

void QuitGameOnError(WndHandle window) {
    // Once the quit is decided the error boxes stay silent: an error then
    // showed nothing, and the run still ends in order.
    if (!gQuit.quitConfirmed) {
        NoteFatalError();
    }
    QuitGame(window);
}

void ConfirmQuit() {
    gQuit.quitConfirmed = 1;
}

int IsQuitConfirmed() {
    return gQuit.quitConfirmed;
}

void RequestClose() {
    gQuit.closeRequested = 1;
}

int TakeCloseRequest() {
    int32_t requested = gQuit.closeRequested;
    gQuit.closeRequested = 0;
    return requested;
}

void ResetQuitState() {
    gQuit = {};
}
