// The lit items of the interface sheets (kit/demo_art.h) as a player sees
// them: a game's screens opened one by one from a waiting message, each item
// dumped lit (by the keys where the keys light it, else under the pointer)
// and unlit, so that a test can measure how plainly the lit one stands out
// (artcheck::MeasureLit). Shared by the whole-program tests of the demo's
// sheets and of the kit's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art_check.h"
#include "demo_run.h"
#include "kit/demo_art.h"
#include "kit/dialog_images.h"
#include "kit/saveload_images.h"
#include "kit/screen_images.h"

namespace lititems {

// One item: the dumps that show it lit and unlit, and where it lies.
struct LitCase {
    std::string what, lit, unlit;
    artcheck::Box box;
};

// Adds to in, from at on, the player's steps through every screen: a
// message waits with nothing open, and Tab opens the popup menu (the store's
// RButtonMode 0). The message window lies at (wndX, wndY). Dumps are named
// prefix + a step's name. Returns the items to measure; the last step ends
// before at + kLitItemsMs.
constexpr uint32_t kLitItemsMs = 13000;
inline std::vector<LitCase> AddLitItemSteps(demorun::Input* in, uint32_t at, int32_t wndX,
                                            int32_t wndY, const std::string& prefix) {
    auto move = [&](uint32_t t, int32_t x, int32_t y) {
        in->Line(at + t, "move " + std::to_string(x) + " " + std::to_string(y));
    };
    auto key = [&](uint32_t t, const char* name) { in->Key(at + t, name); };
    auto dump = [&](uint32_t t, const std::string& name) { in->Dump(at + t, prefix + name); };
    std::vector<LitCase> cases;
    auto add = [&](const std::string& what, const std::string& lit, const std::string& unlit,
                   artcheck::Box box) {
        cases.push_back({what, prefix + lit, prefix + unlit, box});
    };
    // A point of no control on the game screen, the save screen and the
    // settings screen; and one left of the backlog's lines.
    const int32_t kQuietX = 740, kQuietY = 300, kBlogQuietX = 30, kBlogQuietY = 300;

    // The message window's ログ button under the pointer.
    const int32_t logX = wndX + int32_t(kit::kDemoMsgBtnX0 + 4 * kit::kDemoMsgBtnStep);
    const int32_t btnY = wndY + int32_t(kit::kDemoMsgBtnY);
    move(0, kQuietX, kQuietY);
    dump(300, "msg");
    move(500, logX + int32_t(kit::kDemoMsgBtnW) / 2, btnY + int32_t(kit::kDemoMsgBtnH) / 2);
    dump(800, "msg-log");
    add("the message window's ログ button", "msg-log", "msg",
        {logX, btnY, int32_t(kit::kDemoMsgBtnW), int32_t(kit::kDemoMsgBtnH)});
    move(1000, kQuietX, kQuietY);

    // The popup menu opened by a key (nothing lit), then Down: セーブ lit.
    key(1200, "tab");
    dump(1800, "menu");
    key(1900, "down");
    dump(2200, "menu-save");
    add("the popup menu's セーブ", "menu-save", "menu",
        {kit::kSysmenuX + int32_t(kit::kSysmenuItemX),
         kit::kSysmenuY + int32_t(kit::kSysmenuItemY0), int32_t(kit::kSysmenuItemW),
         int32_t(kit::kSysmenuItemH)});

    // ゲーム終了 by keys: its question opens with はい lit; Right lights いいえ.
    for (uint32_t t : {2300u, 2400u, 2500u, 2600u}) {
        key(t, "down");
    }
    key(2800, "return");
    dump(3400, "yesno-yes");
    key(3500, "right");
    dump(3800, "yesno-no");
    for (int b = 0; b < 2; b++) {
        artcheck::Box box;
        kit::DemoYesnoButtonRect(b, &box.x, &box.y, &box.w, &box.h);
        add(b == 0 ? "the question's はい" : "the question's いいえ",
            b == 0 ? "yesno-yes" : "yesno-no", b == 0 ? "yesno-no" : "yesno-yes", box);
    }
    key(3900, "escape");

    // The save screen from the menu by keys (nothing lit): Down lights the
    // first row, Down again the second.
    key(4400, "tab");
    key(4900, "down");
    key(5000, "return");
    dump(5800, "save");
    key(5900, "down");
    dump(6200, "save-row1");
    key(6300, "down");
    dump(6600, "save-row2");
    for (int r = 0; r < 2; r++) {
        add("the save screen's row " + std::to_string(r + 1), r == 0 ? "save-row1" : "save-row2",
            r == 0 ? "save" : "save-row1",
            {int32_t(kit::kDemoSlFrameX), int32_t(kit::kSlFrameY + kit::kSlRowPitch * uint32_t(r)),
             int32_t(kit::kDemoSlFrameW), int32_t(kit::kSlRowH)});
    }
    // The tab of page 2 and the close button under the pointer.
    const int32_t tabX = int32_t(kit::kSlTabsX) + 48, tabY = int32_t(kit::kSlTabsY);
    move(6800, tabX + 20, tabY + 8);
    dump(7100, "save-tab2");
    add("the save screen's tab 2", "save-tab2", "save-row2", {tabX, tabY, 40, 16});
    const int32_t closeX = int32_t(kit::kSlCloseX), closeY = int32_t(kit::kSlButtonY);
    move(7300, closeX + int32_t(kit::kSlButtonW) / 2, closeY + int32_t(kit::kSlButtonH) / 2);
    dump(7600, "save-close");
    add("the save screen's close button", "save-close", "save-tab2",
        {closeX, closeY, int32_t(kit::kSlButtonW), int32_t(kit::kSlButtonH)});
    key(7800, "escape");

    // The backlog (Left): its close button under the pointer.
    move(8000, kBlogQuietX, kBlogQuietY);
    key(8300, "left");
    dump(9000, "blog");
    const int32_t blogY = int32_t(kit::BlogButtonY(5));
    move(9100, int32_t(kit::kBlogBtnX + kit::kBlogBtnW / 2), blogY + int32_t(kit::kBlogBtnH) / 2);
    dump(9400, "blog-close");
    add("the backlog's close button", "blog-close", "blog",
        {int32_t(kit::kBlogBtnX), blogY, int32_t(kit::kBlogBtnW), int32_t(kit::kBlogBtnH)});
    key(9600, "escape");

    // The settings screen from the menu by keys: Down lights its first item
    // (the slowest text speed, 遅い).
    move(9800, 790, 590);
    key(10100, "tab");
    for (uint32_t t : {10600u, 10700u, 10800u}) {
        key(t, "down");
    }
    key(10900, "return");
    dump(11700, "cfg");
    key(11800, "down");
    dump(12100, "cfg-slow");
    add("the settings screen's 遅い", "cfg-slow", "cfg",
        {int32_t(kit::kDemoCfgChoiceX), int32_t(kit::kDemoCfgChoiceY), 52, 24});
    key(12300, "escape");
    return cases;
}

} // namespace lititems
