#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/cp932.h"
#include "base/alloc.h"
#include "base/consts.h"
#include "base/errtext.h"
#include "platform/plat_window.h"
#include "test_util.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char out[MSGBOX_TEXT_SIZE];
    memset(out, 0x55, sizeof out);
    va_list args;
    va_start(args, format);
    FormatMsgBoxText(out, format, args);
    va_end(args);
    EXPECT_NE(memchr(out, 0, sizeof out), nullptr);
    return out;
}

TEST(ErrorTexts, TextsAreTheGamesOwnInItsCodePage) {
    struct Case {
        int id;
        const char* utf8;
    } cases[] = {
        {IDS_FONT_FACE, "ＭＳ ゴシック"},
        {IDS_NEED_DIRECTX8, "DirectX8以降を使用してください"},
        {IDS_APP_INIT_ERROR, "アプリケーション初期化エラーです"},
        {IDS_REGISTRY_ERROR, "レジストリエラーです"},
        {IDS_NO_SUSPEND, "本ソフトはサスペンドに対応していません"},
        {IDS_FILE_OPEN_ERROR, "ファイル[%s]がオープンできません"},
        {IDS_MOVIE_ERROR, "ドライバ又はハードウェアに互換性が無い為、動画が再生できません\n"
                          "『トラブルシューティング』の動画が再生できないの項を参照してください。"},
        {IDS_SCRIPT_ERROR, "スクリプト実行エラー"},
        {3, "(予約)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(GetErrorText(c.id)), kit::Cp932(c.utf8)) << "text " << c.id;
    }
    // Text 16 has exactly one line feed between its two lines.
    std::string movie = GetErrorText(IDS_MOVIE_ERROR);
    EXPECT_EQ(std::count(movie.begin(), movie.end(), '\n'), 1);
    EXPECT_STREQ(GetErrorText(0), "");
    EXPECT_STREQ(GetErrorText(18), "");
}

TEST(MessageBoxText, AppendsCrLfAndNeverCutsADoubleByteCharacter) {
    EXPECT_EQ(Format("%s", "abc"), "abc\r\n");
    // A caller's text given as an argument is not interpreted.
    EXPECT_EQ(Format("%s", "100%s%n"), "100%s%n\r\n");

    // 300 ASCII bytes: cut to 253 so that CR LF and the NUL fit the 256 bytes.
    std::string longAscii(300, 'a');
    EXPECT_EQ(Format("%s", longAscii.c_str()), std::string(253, 'a') + "\r\n");

    // Two ASCII bytes then double-byte characters: the cut at 253 would fall
    // inside a character, so the text ends one byte earlier.
    std::string kana = "xy";
    for (int i = 0; i < 200; i++) {
        kana += "\x82\xA0"; // あ
    }
    std::string text = Format("%s", kana.c_str());
    ASSERT_EQ(text.size(), 254u); // "xy" + 125 characters + CR LF
    EXPECT_EQ(text.substr(0, 252), kana.substr(0, 252));
    EXPECT_EQ(text.substr(252), "\r\n");
}

TEST(MessageBox, IsCopiedToStandardErrorInUtf8) {
    testutil::UseHeadlessPlatform();
    testing::internal::CaptureStderr();
    ShowMessageBox(WND_NONE, MB_ICONHAND, GAME_TITLE, "%s", GetErrorText(IDS_REGISTRY_ERROR));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("messagebox: tessivon: レジストリエラーです"), std::string::npos) << err;
}

// Every size, odd ones and 0 included, gets a block on an 8-byte boundary
// with all its bytes usable, which free() releases; a size that cannot be
// rounded up to 8 fails with NULL.
TEST(AllocAligned8, GivesAnAlignedBlockOfEverySize) {
    for (size_t size : {size_t(0), size_t(1), size_t(3), size_t(7), size_t(8), size_t(9),
                        size_t(100), size_t(4097)}) {
        uint8_t* block = AllocAligned8(size);
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u) << size;
        memset(block, 0xA5, size);
        free(block);
    }
    EXPECT_EQ(AllocAligned8(SIZE_MAX - 3), nullptr);
    EXPECT_EQ(AllocAligned8(SIZE_MAX - 6), nullptr);
}

} // namespace

namespace {

// The quit after a fatal error is the orderly quit with the failure marked,
// unless the quit was decided first; the orderly quit alone marks none, and
// a new run starts without it.
TEST(QuitState, TheQuitAfterAnErrorMarksTheRunFailed) {
    testutil::UseHeadlessPlatform();
    ResetQuitState();
    QuitGame(WND_MAIN);
    EXPECT_EQ(view::gQuit.quitConfirmed, 1);
    EXPECT_EQ(view::gQuit.fatalError, 0);
    ResetQuitState();
    QuitGameOnError(WND_MAIN);
    EXPECT_EQ(view::gQuit.quitConfirmed, 1);
    EXPECT_EQ(view::gQuit.fatalError, 1);
    ResetQuitState();
    NoteFatalError();
    EXPECT_EQ(view::gQuit.quitConfirmed, 0);
    EXPECT_EQ(view::gQuit.fatalError, 1);
    // A fatal error once the quit is decided (its box then stays silent)
    // leaves the status alone; one before the quit sets it.
    ResetQuitState();
    QuitGame(WND_MAIN);
    QuitGameOnError(WND_MAIN);
    EXPECT_EQ(view::gQuit.quitConfirmed, 1);
    EXPECT_EQ(view::gQuit.fatalError, 0);
    ResetQuitState();
    QuitGameOnError(WND_MAIN);
    QuitGame(WND_MAIN);
    EXPECT_EQ(view::gQuit.fatalError, 1);
    ResetQuitState();
    EXPECT_EQ(view::gQuit.fatalError, 0);
    // Drain the close requests the quits posted.
    PlatMsg msg;
    while (PlatPeekMessage(&msg)) {
    }
}

} // namespace
