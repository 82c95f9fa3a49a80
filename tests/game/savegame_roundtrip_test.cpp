// A property of game saves: whatever state the scripts drive the game into, a
// save of it loads, and a save made right after that load holds the same
// state section, but for what the load itself resets (listed with
// ExpectedAfterLoad). Random scripts (seeded) use every instruction that
// writes saved state with operands from their valid ranges (and values a
// script may give that the engine only bounds where it uses them), on the
// headless display and sound device, with a stand-in for the player's clicks.
// Left out: the instructions that open the save, load and settings screens
// (they wait for the screens' own input) and the end of the game.
//
// TESSIVON_ROUNDTRIP_STATES sets the number of random states (default 300,
// 100 in the sanitizer build), TESSIVON_ROUNDTRIP_SEED the first seed
// (default 1); a failure names the seed and prints the scripts of that state.
#include "gfx/display_fixture.h"
#include "sound/snd_fixture.h"
#include "test_util.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game/autosave.h"
#include "game/game.h"
#include "game/savegame.h"
#include "game/timers.h"
#include "kit/arc.h"
#include "kit/pics_images.h"
#include "kit/resident_images.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "platform/plat_clock.h"
#include "platform/plat_window.h"
#include "game/frame.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "script/script.h"
#include "script/script_error.h"
#include "script/script_timer.h"
#include "base/cfg.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "sound/sound_blocks.h"
#include "text/text_blocks.h"

namespace {

// Each state draws some hundred frames; under the sanitizers that costs ten
// times as much, so that build runs fewer of them by default.
#ifdef __SANITIZE_ADDRESS__
constexpr int kDefaultStates = 100;
#else
constexpr int kDefaultStates = 300;
#endif
constexpr int32_t kSlot = 1;
constexpr int kSubScripts = 8; // SUB1 calls SUB2 ... SUB8: the stack fills up
constexpr uint32_t kFrameMs = 15;

int EnvNumber(const char* name, int fallback) {
    const char* v = getenv(name);
    return v != nullptr && *v != '\0' ? atoi(v) : fallback;
}

// Source text of random scripts for the kit's assembler.
struct ScriptGen {
    std::mt19937 rng;
    int labelCount = 0;
    // Forward labels not placed yet, each with the instructions still to go.
    std::vector<std::pair<std::string, int>> pending;

    explicit ScriptGen(uint32_t seed) : rng(seed) {}

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    std::string Num(int v) { return std::to_string(v); }
    // A variable index, now and then one the engine gives a meaning.
    int Var() {
        if (Chance(10)) {
            return Int(982, 999);
        }
        return Chance(80) ? Int(0, 999) : Int(1000, 2999);
    }
    int S16() { return Int(-32768, 32767); }
    int S8() { return Int(-128, 127); }
    // Mostly the given range, now and then any value of the operand's type.
    int Mostly(int lo, int hi, int anyLo, int anyHi) {
        return Chance(90) ? Int(lo, hi) : Int(anyLo, anyHi);
    }

    // A string operand of at most maxBytes bytes of code page 932: letters,
    // double-byte characters, line breaks (backslash and n) and, now and
    // then, any other byte but NUL.
    std::string Text(int maxBytes) {
        int target = Chance(85) ? Int(0, std::min(maxBytes, 60)) : Int(0, maxBytes);
        std::string s = "\"";
        int bytes = 0;
        auto hex = [](int b) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02X", b);
            return std::string(buf);
        };
        while (bytes < target) {
            int kind = Int(0, 99);
            if (kind < 40) {
                s += static_cast<char>(Int('a', 'z'));
                bytes += 1;
            } else if (kind < 80 && bytes + 2 <= target) {
                int lead = Chance(70) ? 0x82 : Int(0x81, 0x9F);
                int trail = Chance(70) ? Int(0x9F, 0xF1) : Int(0x40, 0xFC);
                if (trail == 0x7F) {
                    trail = 0x80;
                }
                s += hex(lead) + hex(trail);
                bytes += 2;
            } else if (kind < 88 && bytes + 2 <= target) {
                s += "\\\\n"; // a backslash and n: a line break of the text
                bytes += 2;
            } else if (kind < 92) {
                s += ' ';
                bytes += 1;
            } else {
                s += hex(Int(1, 255));
                bytes += 1;
            }
        }
        return s + "\"";
    }

    std::string NewLabel(int after) {
        std::string name = "L" + std::to_string(labelCount++);
        pending.push_back({name, after});
        return name;
    }
    // Places the labels whose instructions have gone by.
    void PlaceLabels(std::string& out, int force) {
        for (auto it = pending.begin(); it != pending.end();) {
            if (force || --it->second <= 0) {
                out += it->first + ":\n";
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::string Choice() {
        int count = Mostly(1, 4, 0, 4);
        std::string s = "OP_CHOICE " + Num(count) + "\n";
        for (int i = 0; i < count; ++i) {
            int enabledIsVar = Chance(20);
            int enabled = enabledIsVar ? Var() : (Chance(85) ? 1 : 0);
            s += "    .item " + Num(Int(0, 65535)) + ", " + Text(SEL_TEXT_SIZE - 1) + ", " +
                 Num(enabledIsVar) + ", " + Num(enabled) + ", ";
            switch (Int(0, 3)) {
            case 0: {
                int op = Mostly(0, 6, -128, 127);
                int valueIsVar = Chance(30);
                int value = valueIsVar || op == 4 ? Var() : S16();
                s += "3, " + Num(op & 0xFF) + ", " + Num(Var()) + ", " + Num(valueIsVar) + ", " +
                     Num(value);
                break;
            }
            case 1:
                s += "6, " + NewLabel(Int(1, 3));
                break;
            case 2:
                s += "7, \"GOTO1\"";
                break;
            default:
                s += Num(Chance(50) ? 0 : Int(8, 255));
                break;
            }
            s += "\n";
        }
        return s;
    }

    // One instruction (with its choice items) of a script; sub is the number
    // of the called script it goes into (0 in the main and the go-to script).
    std::string Instruction(int sub, int isMain) {
        switch (Int(0, 67)) {
        case 0:
        case 1:
        case 2: {
            int op = Chance(3) ? 0 : Chance(3) ? Int(7, 255) : Int(1, 6);
            int valueIsVar = Chance(30);
            int value = valueIsVar || op == 4 ? Var() : S16();
            return "OP_VAR " + Num(op) + ", " + Num(Var()) + ", " + Num(valueIsVar) + ", " +
                   Num(value);
        }
        case 3: {
            int cond = Int(1, 6) | (Chance(30) ? 0x10 : 0);
            int right = (cond & 0x10) ? Var() : S16();
            return "OP_IF " + Num(cond) + ", " + Num(Var()) + ", " + Num(right) + ", " +
                   NewLabel(Int(1, 3));
        }
        case 4:
            return "OP_SCRIPT_NO " + Num(Mostly(0, 999, 0, 65535));
        case 5:
            return "OP_TEXT_SIZE " + Num(Mostly(0, 2, -128, 127));
        case 6:
        case 7:
            return "OP_TEXT " + Num(Int(0, 65535)) + ", " + Num(Mostly(0, 15, -128, 127)) + ", " +
                   Text(MSG_TEXT_SIZE - 1);
        case 8:
        case 9:
            return "OP_NAMED_TEXT " + Num(Int(0, 65535)) + ", " + Num(Mostly(0, 15, -128, 127)) +
                   ", " + Num(Mostly(0, 15, -128, 127)) + ", " + Text(Chance(90) ? 12 : 1023) +
                   ", " + Text(MSG_TEXT_SIZE - 1);
        case 10:
            return "OP_APPEND_TEXT " + Num(Int(0, 65535)) + ", " + Text(200);
        case 11:
            return Choice();
        case 12:
            return "OP_FULL_TEXT " + Num(Mostly(0, 1, -128, 127));
        case 13:
            return Chance(50) ? "OP_FULL_TEXT_CLEAR" : "OP_CLEAR_BLOG";
        case 14:
            return "OP_CHAPTER_TITLE " + Text(Chance(90) ? CHAPTER_TITLE_SIZE - 1 : 40);
        case 15:
            return "OP_SAVE_LOCK " + Num(Chance(80) ? 0 : S8());
        case 16:
            return Chance(50) ? "OP_SKIP_FLAG 0" : "OP_SKIP_TO_VAR " + Num(Var());
        case 17:
            return Chance(50) ? "OP_AUTO_ON 0" : "OP_AUTO_SAVE";
        case 18:
            return "OP_WAIT " + Num(Mostly(0, 300, -32768, 32767));
        case 19:
            switch (Int(0, 3)) {
            case 0:
                return "OP_TIMER_START " + Num(Int(0, 5));
            case 1:
                return "OP_TIMER_WAIT";
            case 2:
                return "OP_TIMER_TEST " + Num(Var());
            default:
                return "OP_CURSOR_KIND " + Num(S8());
            }
        case 20:
            return Chance(85) ? "OP_QUICK_SAVE" : "OP_QUICK_LOAD";
        case 21:
            return "OP_NEXT_FRAME";
        case 22:
            if (sub > 0 && sub < kSubScripts) {
                return "OP_CALL_SCRIPT \"SUB" + Num(sub + 1) + "\"";
            }
            if (isMain) {
                return Chance(80) ? "OP_CALL_SCRIPT \"SUB1\"" : "OP_GOTO_SCRIPT \"GOTO1\"";
            }
            return "OP_NOP2";
        case 23:
            return "OP_BG " + Num(Int(0, 160)) + ", 0, 0, 0, \"" + (Chance(50) ? "BG01" : "BG02") +
                   "\"";
        case 24:
            return "OP_BG_SHOW " + Num(Int(0, 1));
        case 25:
        case 26: {
            // The part masks name parts the picture has.
            const char* names[] = {"CHARA1", "CHARA2", "NEKO"};
            const int parts[] = {3, 0, 7};
            int which = Int(0, 2);
            return "OP_SPRITE " + Num(Int(0, 2)) + ", " + Num(Int(-200, 800)) + ", " +
                   Num(Int(-100, 600)) + ", " + Num(Int(0, parts[which])) + ", 0, \"" +
                   names[which] + "\"";
        }
        case 27:
            return "OP_SPRITE_SHOW " + Num(Int(0, 2)) + ", " + Num(Int(0, 1));
        case 28:
            return "OP_SPRITE_ADD " + Num(Int(0, 2)) + ", " + Num(Int(0, 1));
        case 29:
            return "OP_LOAD_ANM " + Num(Int(0, 3)) + ", " + Num(Int(-100, 700)) + ", " +
                   Num(Int(-100, 500)) + ", 0, \"NEKOANM\"";
        case 30:
        case 31: {
            const char* ops[] = {"OP_TRACK_START", "OP_TRACK_END", "OP_TRACK_STOP"};
            return std::string(ops[Int(0, 2)]) + " " + Num(Int(0, 3)) + ", " +
                   Num(Mostly(0, 1, 0, 99)) + ", " + Num(Chance(20));
        }
        case 32:
            return "OP_PART_POS " + Num(Int(0, 3)) + ", " + Num(Mostly(0, 2, 0, 98)) + ", " +
                   Num(Chance(10)) + ", " + Num(Int(-200, 200)) + ", " + Num(Int(-200, 200));
        case 33:
            return "OP_TRANS " + Num(Int(0, TRANS_KIND_COUNT - 1)) + ", " + Num(Int(0, 600));
        case 34:
        case 35:
            return "OP_MOVE " + Num(Int(0, 3)) + ", " + Num(Int(-400, 400)) + ", " +
                   Num(Int(-300, 300)) + ", " + Num(Int(0, 600)) + ", " +
                   Num(Mostly(-255, 255, -32768, 32767));
        case 36: {
            const char* ops[] = {"OP_START_MOVES", "OP_START_ZOOMS", "OP_START_MOVES_ZOOMS"};
            return ops[Int(0, 2)];
        }
        case 37:
            return "OP_ZOOM_ANIM " + Num(Int(0, 3)) + ", " + Num(Int(10, 400)) + ", " +
                   Num(Int(0, 600));
        case 38:
            return "OP_SPRITE_ZOOM " + Num(Int(0, 2)) + ", " + Num(Int(10, 400));
        case 39:
            return "OP_SPRITE_ZOOM_CENTRE " + Num(Int(-100, 900)) + ", " + Num(Int(-100, 700));
        case 40:
            return "OP_BG_ZOOM " + Num(Int(50, 400)) + ", " + Num(Int(0, 800)) + ", " +
                   Num(Int(0, 600));
        case 41:
            return "OP_ZOOM_ANCHOR " + Num(Mostly(0, 1, -128, 127));
        case 42:
            return "OP_BG_ZOOM_TARGET " + Num(Int(-100, 900)) + ", " + Num(Int(-100, 700));
        case 43:
            return Chance(70) ? "OP_RULE_MASK \"RULE01\"" : "OP_RULE_MASK_FREE";
        case 44:
            return "OP_BGM " + Num(Int(0, 1)) + ", " + Num(Int(0, 800)) + ", \"" +
                   (Chance(50) ? "theme" : "other") + "\"";
        case 45:
            return "OP_BGM_STOP " + Num(Int(0, 1)) + ", " + Num(Int(0, 800));
        case 46:
        case 47: {
            int lipSync = Chance(50);
            return "OP_VOICE 0, " + Num(lipSync ? Int(0, 3) : -1) + ", " +
                   Num(lipSync ? Mostly(0, 1, 0, 99) : 0) + ", " +
                   Num(Mostly(0, 1, -32768, 32767)) + ", \"v01\"";
        }
        case 48:
            return Chance(50) ? "OP_VOICE_STOP" : "OP_VOICE2 " + Num(Int(0, 1)) + ", \"v01\"";
        case 49:
        case 50:
        case 51:
            return "OP_SE " + Num(Int(0, 4)) + ", " + Num(Chance(30)) + ", " + Num(Chance(20)) +
                   ", " + Num(Chance(20)) + ", " + Num(Int(0, 400)) + ", " + Num(S8()) + ", " +
                   Num(Chance(20)) + ", \"" + (Chance(70) ? "chime" : "laugh") + "\"";
        case 52:
            return "OP_SE_STOP " + Num(Int(0, 4));
        case 53:
        case 54:
            return "OP_SE_VOLUME " + Num(Int(0, 4)) + ", " + Num(S8());
        // The screen pictures and effects.
        case 59:
            return "OP_SHAKE " + Num(Mostly(1, 4, -128, 127)) + ", " +
                   Num(Mostly(-1, 3, -128, 127)) + ", " + Num(Mostly(0, 40, -32768, 32767));
        case 60:
            return Chance(50) ? "OP_SHAKE_OFF" : "OP_FLASH_OFF";
        case 61:
            return "OP_FLASH " + Num(Int(0, 255)) + ", " + Num(Int(0, 255)) + ", " +
                   Num(Chance(30)) + ", " + Num(Int(0, 0xFFFFFF));
        case 62:
            if (Chance(30)) {
                return Chance(50) ? "OP_OVERLAY_PIC_FREE"
                                  : "OP_OVERLAY_PIC_MOVE " + Num(Int(-100, 800)) + ", " +
                                        Num(Int(-100, 600)) + ", " + Num(Int(0, 3000));
            }
            return "OP_OVERLAY_PIC 0, " + Num(Int(-100, 800)) + ", " + Num(Int(-100, 600)) +
                   ", \"CUTIN1\"";
        case 63: {
            if (Chance(25)) {
                return "OP_SMALL_SCREEN_SHOW " + Num(Int(0, 1));
            }
            std::string load = "OP_SMALL_SCREEN " + Num(Int(-100, 700)) + ", " +
                               Num(Int(-100, 500)) + ", 0, 0, \"" +
                               (Chance(50) ? "SMALL1" : "SMALL2") + "\"";
            // Often straight into a long move, which a save may fall into.
            if (Chance(50)) {
                load += "\nOP_SMALL_SCREEN_MOVE " + Num(Int(-200, 200)) + ", " +
                        Num(Int(-200, 200)) + ", " + Num(Int(500, 4000));
            }
            return load;
        }
        case 64:
            // Windows that leave the picture now and then (the notice).
            return "OP_SMALL_SCREEN_WINDOW " + Num(Int(0, 120)) + ", " + Num(Int(0, 120)) + ", " +
                   Num(Int(0, 200)) + ", " + Num(Int(0, 100));
        case 65:
            // A scroll back to the picture's corner always fits the window;
            // long pans so that saves fall inside them now and then.
            if (Chance(50)) {
                return "OP_SMALL_SCREEN_SCROLL 0, 0, " + Num(Int(0, 3000));
            }
            return "OP_SMALL_SCREEN_MOVE " + Num(Int(-200, 200)) + ", " + Num(Int(-200, 200)) +
                   ", " + Num(Int(0, 3000));
        case 66:
            if (Chance(30)) {
                return "OP_SPRITE_OVERLAY_SHOW " + Num(Int(0, 2)) + ", " + Num(Int(0, 1));
            }
            return "OP_SPRITE_OVERLAY " + Num(Int(0, 2)) + ", " + Num(S16()) + ", " + Num(S16()) +
                   ", \"BADGE\"";
        case 67:
            return Chance(60) ? "OP_LOAD_FACE \"face01\"" : "OP_FREE_FACE";
        default:
            return Chance(50) ? "OP_NOP2" : "OP_NOP3 " + Num(Int(0, 255));
        }
    }

    std::string Script(int sub, int isMain) {
        std::string out;
        int n = Int(3, 30);
        for (int i = 0; i < n; ++i) {
            std::string ins = Instruction(sub, isMain);
            out += ins;
            if (ins.back() != '\n') {
                out += '\n';
            }
            PlaceLabels(out, 0);
        }
        PlaceLabels(out, 1);
        if (sub > 0) {
            return out + "OP_RETURN\n";
        }
        return out + "idle:\nOP_NEXT_FRAME\nOP_JUMP idle\n";
    }
};

// The state section of a save file: behind the thumbnail when there is one.
kit::Bytes StateSection(const kit::Bytes& file) {
    if (file.size() >= 32 && memcmp(file.data(), "QIPF", 4) == 0) {
        size_t start = 32 + size_t{kit::GetU32(file, 28)};
        return start <= file.size() ? kit::Bytes(file.begin() + long(start), file.end())
                                    : kit::Bytes();
    }
    return file;
}

void PutU32(kit::Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = uint8_t(v >> (8 * i));
    }
}

// Offsets in the state section (with the effect record).
constexpr size_t kMsg = 217;
constexpr size_t kLayer0 = 8909;
constexpr size_t kLayerStride = 85816;
constexpr size_t kAnmState = 192 + 82824; // from the layer's start
constexpr size_t kTrackStride = 28;
constexpr size_t kBlog = 359805;
constexpr size_t kFace = 483101;
constexpr size_t kSel = 3377;
constexpr size_t kBgm = 8645;
constexpr size_t kSeEntries = 352329;
constexpr size_t kFullText = 483205;
constexpr size_t kSaveLock = 483776;
constexpr size_t kSmall = 352173;
constexpr size_t kOverlay = 483033;
constexpr size_t kShake = 483129;
constexpr size_t kFlash = 483153;
constexpr size_t kSpriteOverlays = 483221;

// The state section a save right after a load holds: the first save's with
// what the load resets by its rules. after is the second save's section,
// from which the values that depend on the clock are taken once checked:
// loadFrom..loadTo is the clock during the load.
kit::Bytes ExpectedAfterLoad(const kit::Bytes& before, const kit::Bytes& after, uint32_t loadFrom,
                             uint32_t loadTo, std::string* problem) {
    kit::Bytes e = before;
    // The tick is the time of each save.
    memcpy(&e[0], &after[0], 4);
    // The skip flags do not survive a load; the window is shown and the
    // message on it counts as read.
    PutU32(e, kMsg + 4, 0);  // skip
    PutU32(e, kMsg + 8, 0);  // readSkip
    PutU32(e, kMsg + 12, 0); // skipStopped
    PutU32(e, kMsg + 20, 0); // hidden
    PutU32(e, kMsg + 32, 1); // isRead
    // The load composes the scene again: the window's background is rebuilt
    // from it (and the face window composed again, below).
    PutU32(e, kMsg + 44, 1); // redraw
    // The load's message redraw also rebuilds a shown choice panel and the
    // message under it.
    if (kit::GetU32(before, kSel) != 0) {
        PutU32(e, kSel + 4, 1); // panelRedraw
        PutU32(e, kSel + 8, 1); // msgRedraw
    }
    for (size_t L = 0; L < 4; ++L) {
        size_t at = kLayer0 + kLayerStride * L;
        // The layer's fade and move fields are cleared.
        PutU32(e, at + 68, 0);      // fade
        PutU32(e, at + 72, 0);      // moving
        PutU32(e, at + 76, 0);      // dx, dy
        memset(&e[at + 80], 0, 16); // from
        PutU32(e, at + 96, 0);      // moveMs
        // zoomDirty only says that the zoomed picture (not saved) must be
        // made again: the load marks every zoomed layer, and the scene it
        // composes at its end makes the ones it draws.
        memcpy(&e[at + 116], &after[at + 116], 4);
        // Every running track starts over half a second after the load.
        for (size_t k = 0; k < 100; ++k) {
            size_t t = at + kAnmState + kTrackStride * k;
            if (kit::GetU32(e, t + 8) == 0) {
                continue;
            }
            PutU32(e, t + 4, 0); // cur
            uint32_t start = kit::GetU32(after, t + 24);
            if (start - (loadFrom + 500) > loadTo - loadFrom) {
                *problem += "layer " + std::to_string(L) + " track " + std::to_string(k) +
                            " restarts at " + std::to_string(start) + "; ";
            }
            PutU32(e, t + 24, start);
        }
    }
    PutU32(e, kBlog, 0);     // the backlog screen is closed
    PutU32(e, kFace + 4, 0); // composed: the face window is composed again
    return e;
}

// What the random states reached, counted from the first save of each.
struct Reached {
    const char* what;
    int count;
};

void CountReached(const kit::Bytes& a, std::vector<Reached>& reached) {
    auto u32 = [&](size_t at) { return kit::GetU32(a, at); };
    int seVolume = 0;
    for (size_t i = 0; i < 5; ++i) {
        int32_t v = int32_t(u32(kSeEntries + 36 * i + 16));
        seVolume |= u32(kSeEntries + 36 * i) != 0 && (v < 0 || v > 10);
    }
    int tracks = 0;
    int zoom = 0;
    int moving = 0;
    for (size_t L = 0; L < 4; ++L) {
        size_t at = kLayer0 + kLayerStride * L;
        zoom |= u32(at + 112) != 0;
        moving |= u32(at + 72) != 0;
        for (size_t k = 0; k < 100; ++k) {
            tracks |= u32(at + kAnmState + kTrackStride * k + 8) != 0;
        }
    }
    const int seen[] = {
        u32(kMsg + 16) != 0,                              // a message
        u32(kMsg + 28) != 0,                              // with a name
        u32(kMsg + 4) != 0,                               // skipping
        u32(kSel) != 0,                                   // a choice list
        u32(21) != 0,                                     // a called script
        u32(kBgm) != 0,                                   // music
        seVolume,                                         // a sound-effect volume outside 0..10
        tracks,                                           // a running animation track
        zoom,                                             // a zoomed layer
        moving,                                           // a layer move
        u32(kBlog + 4) != 0,                              // backlog records
        u32(kFullText) != 0,                              // full-text mode
        u32(kSaveLock) != 0,                              // the save lock
        u32(kSmall) != 0,                                 // a small screen shown
        u32(kSmall + 100) != 0 || u32(kSmall + 128) != 0, // a pan of it
        u32(kOverlay) != 0,                               // an overlay picture
        u32(kShake) != 0,                                 // a shake
        u32(kFlash) != 0,                                 // a flash
        u32(kSpriteOverlays) + u32(kSpriteOverlays + 40) + u32(kSpriteOverlays + 80) != 0,
    };
    const char* names[] = {"message",       "named message", "skipping",         "choice list",
                           "called script", "music",         "odd SE volume",    "running track",
                           "zoomed layer",  "layer move",    "backlog records",  "full-text mode",
                           "save lock",     "small screen",  "small screen pan", "overlay picture",
                           "shake",         "flash",         "sprite overlay"};
    if (reached.empty()) {
        for (const char* name : names) {
            reached.push_back({name, 0});
        }
    }
    for (size_t i = 0; i < reached.size(); ++i) {
        reached[i].count += seen[i];
    }
}

std::string DescribeDiff(const kit::Bytes& want, const kit::Bytes& got) {
    if (want.size() != got.size()) {
        return "sizes " + std::to_string(want.size()) + " and " + std::to_string(got.size());
    }
    std::string out;
    int shown = 0;
    for (size_t i = 0; i < want.size() && shown < 12; ++i) {
        if (want[i] != got[i]) {
            out += "[" + std::to_string(i) + "] " + std::to_string(want[i]) + " -> " +
                   std::to_string(got[i]) + "; ";
            ++shown;
        }
    }
    return out;
}

struct SaveRoundTripTest : ::testing::Test {
    testutil::TempDir tmp;
    SndMgr mgr{};

    void SetUp() override {
        gfxtest::OpenDisplay(32);
        gSettings = {};
        sndtest::SetInstall(tmp.path(), tmp.path(), 2);
        std::vector<kit::ChipEntry> chip = kit::SceneChipEntries();
        for (kit::ChipEntry& e : kit::PicsChipEntries()) {
            chip.push_back(std::move(e));
        }
        ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", chip), 1);
        sndtest::WriteOggArc(tmp / "se.arc", {{"chime", sndtest::Ogg({"tone:1000:300"})},
                                              {"laugh", sndtest::Ogg({"tone:700:200"})},
                                              {"qsave", sndtest::Ogg({"tone:1200:100"})}});
        sndtest::WriteOggArc(tmp / "voice.arc", {{"v01", sndtest::Ogg({"tone:880:400"})}});
        sndtest::WriteOggArc(tmp / "bgm.arc", {{"theme", sndtest::Ogg({"tone:262:600"})},
                                               {"other", sndtest::Ogg({"tone:330:600"})}});
        CreateSndMgr(&mgr, WND_MAIN, 0);
        ASSERT_EQ(mgr.status, 0);
        gSndMgr = &mgr;
    }
    void TearDown() override {
        ReleaseGame();
        DestroySndMgr(&mgr);
        gSndMgr = nullptr;
        gSettings = {};
        gfxtest::CloseDisplay();
    }

    void WriteScripts(const std::vector<std::pair<std::string, std::string>>& sources) {
        std::string error;
        ASSERT_EQ(kit::WriteScriptArc(tmp / "RIO.ARC", sources, &error), 1) << error;
    }

    // The player: clicks that advance the message or pick a choice and end a
    // timed wait, the skip key, and hiding the window.
    static void Play(ScriptGen& g) {
        if (g.Chance(12) && !gTrans.active) {
            if (gSel.active && !gSelWnd.fading && !gMsg.hidden) {
                std::vector<int32_t> enabled;
                for (int32_t i = 0; i < gSel.count; ++i) {
                    if (gSel.items[i].enabled) {
                        enabled.push_back(i);
                    }
                }
                if (!enabled.empty()) {
                    int32_t i = enabled[size_t(g.Int(0, int(enabled.size()) - 1))];
                    AddBlog(BLOG_CHOICES, i, nullptr);
                    if (ExecSelAction(i, WND_MAIN)) {
                        gSel.active = 0;
                        gMsg.active = 0;
                    }
                }
            } else if (gMsg.active && !gMsg.hidden && !gMsgWnd.fading) {
                if (!gMsg.complete) {
                    if (!gMsg.timed) {
                        gMsg.showAll = 1;
                    }
                } else {
                    gMsg.active = 0;
                    gMsg.waiting = 0;
                    StopAllVoices();
                }
            }
            if (gScriptWait.active) {
                StopAllVoices();
                gScriptWait.active = 0;
            }
        }
        if (g.Chance(4)) {
            if (gMsg.skip || gMsg.readSkip) {
                gMsg.skip = 0;
                gMsg.skipStopped = 1;
            } else if (gMsg.active && !gSel.active) {
                gMsg.skip = 1;
                StopAllVoices();
            }
        }
        if (g.Chance(2) && (gMsg.active || gSel.active) && !gMsg.skip && !gMsg.readSkip &&
            !gMsg.timed) {
            gMsg.hidden = !gMsg.hidden;
        }
    }

    static void RunFrames(ScriptGen& g, int frames) {
        for (int f = 0; f < frames; ++f) {
            Play(g);
            uint32_t now = PlatGetTime();
            UpdateTimers(WND_MAIN, now);
            RunScript(WND_MAIN, INPUT_MODE_MOUSE, now);
            UpdateFrame(kFrameMs, INPUT_MODE_MOUSE, now);
            RunAutoSave();
            PlatSleep(kFrameMs);
        }
    }
};

TEST_F(SaveRoundTripTest, SaveLoadAndSaveAgainGiveTheSameState) {
    const int states = EnvNumber("TESSIVON_ROUNDTRIP_STATES", kDefaultStates);
    const uint32_t firstSeed = uint32_t(EnvNumber("TESSIVON_ROUNDTRIP_SEED", 1));
    const std::filesystem::path save = tmp / "savedata/save01";
    WriteScripts({{"title", "idle:\nOP_NEXT_FRAME\nOP_JUMP idle\n"}});
    ASSERT_EQ(InitGame(WND_MAIN, "title"), 1);
    std::vector<Reached> reached;
    for (int n = 0; n < states && !HasFailure(); ++n) {
        const uint32_t seed = firstSeed + uint32_t(n);
        ScriptGen g(seed);
        // Settings the player may have chosen.
        gSettings.MsgSpeed = g.Int(0, 3);
        gSettings.AutoSkip = g.Chance(30);
        gSettings.SkipType = g.Int(0, 1);
        gSettings.EffectSkip = g.Chance(20);
        gSettings.DisableLaugh = g.Chance(30);
        for (int c = 0; c < VOLUME_CLASS_COUNT; ++c) {
            gSettings.Volume[c] = g.Int(0, 1000);
            gSettings.Mute[c] = g.Chance(15);
        }
        std::vector<std::pair<std::string, std::string>> sources = {{"title", g.Script(0, 1)},
                                                                    {"GOTO1", g.Script(0, 0)}};
        for (int k = 1; k <= kSubScripts; ++k) {
            sources.push_back({"SUB" + std::to_string(k), g.Script(k, 0)});
        }
        WriteScripts(sources);
        std::string scripts;
        for (const auto& [name, source] : sources) {
            scripts += "--- " + name + "\n" + source;
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Saves of the previous state would name scripts that have changed.
        std::filesystem::remove_all(tmp / "savedata");
        std::filesystem::create_directories(tmp / "savedata");
        ASSERT_EQ(ResetGame(), 1);
        // A zoom animation of a layer that is hidden (and the title hides
        // them all) is never drawn, so it never ends: the new state starts
        // without the one the last state may have left running.
        gScene.zoomAnimsRunning = 0;

        testing::internal::CaptureStderr();
        // The title's cross-fade holds the script; then the scripts run until
        // a random frame, often one that shows a message or a choice list.
        for (int f = 0; f < 100 && gTrans.active; ++f) {
            RunFrames(g, 1);
        }
        for (int f = g.Int(1, 150); f > 0; --f) {
            RunFrames(g, 1);
            if ((gMsg.active || gSel.active) && g.Chance(10)) {
                break;
            }
        }
        ASSERT_EQ(SaveGame(kSlot, 0), 1);
        kit::Bytes first;
        ASSERT_EQ(kit::ReadFileBytes(save, &first), 1);
        uint32_t loadFrom = PlatGetTime();
        int loaded = LoadGame(kSlot, 0);
        uint32_t loadTo = PlatGetTime();
        ASSERT_EQ(SaveGame(kSlot, 0), 1);
        std::string boxes = testing::internal::GetCapturedStderr();
        kit::Bytes second;
        ASSERT_EQ(kit::ReadFileBytes(save, &second), 1);

        // No save of the engine's own is refused, no script found damaged
        // and nothing fatal, while the scripts ran or in the round trip.
        const char* refused[] = {"壊れています", "オープンできません", "未定義の命令",
                                 "スクリプトの終端", "メモリアロケーション"};
        for (const char* text : refused) {
            EXPECT_EQ(boxes.find(text), std::string::npos) << boxes;
        }
        EXPECT_EQ(loaded, 1) << boxes;
        kit::Bytes a = StateSection(first);
        kit::Bytes b = StateSection(second);
        ASSERT_EQ(a.size(), size_t{SAVE_STATE_SIZE});
        ASSERT_EQ(b.size(), a.size());
        std::string problem;
        CountReached(a, reached);
        kit::Bytes want = ExpectedAfterLoad(a, b, loadFrom, loadTo, &problem);
        EXPECT_EQ(problem, "");
        EXPECT_TRUE(want == b) << DescribeDiff(want, b);
        if (HasFailure()) {
            printf("the scripts of seed %u:\n%s", seed, scripts.c_str());
        }
    }
    // The states reach every kind of saved state the scripts can drive.
    printf("round trips: %d states from seed %u; reached:", states, firstSeed);
    for (const Reached& r : reached) {
        printf(" %s %d,", r.what, r.count);
        if (states >= kDefaultStates) {
            EXPECT_GT(r.count, 0) << r.what;
        }
    }
    printf("\n");
}

} // namespace
