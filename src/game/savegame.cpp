#include "game/savegame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "game/autosave.h"
#include "game/region.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "game/sysfile.h"
#include "game/timers.h"
#include "gfx/lzss.h"
#include "gfx/loaders.h"
#include "gfx/qip.h"
#include "gfx/slots.h"
#include "gfx/thumb.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "scene/anm.h"
#include "scene/effects.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "scene/trans.h"
#include "scene/weather.h"
#include "script/ops_sound.h"
#include "script/script.h"
#include "script/se_entries.h"
#include "script/vars.h"
#include "shell/cfg.h"
#include "shell/errtext.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/face.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"

namespace {

constexpr const char* CHIP_ARCHIVE = "CHIP.ARC";
constexpr uint32_t kQipMagic = 0x46504951; // "QIPF"
constexpr uint32_t kThumbPlanesSize = 3u * SAVE_THUMB_W * SAVE_THUMB_H;
constexpr int32_t SAVE_NAME_SIZE = 13; // script name with its NUL
constexpr int32_t TITLE_BYTES = CHAPTER_TITLE_SIZE - 1;
constexpr uint32_t ANM_RESTART_DELAY_MS = 500;
constexpr int32_t LOAD_TRANS_KIND = 43;
constexpr uint32_t LOAD_TRANS_MS = 500;
constexpr int32_t SPRITE_MASK_SLOT = SLOT_LAYER_COMPOSE;
constexpr int32_t SE_VOLUME_SCALE = 10;

// Every block of a save, as plain copies of the state records.
struct SaveImage {
    uint32_t tick;
    char scriptName[SAVE_NAME_SIZE];
    uint32_t pc;
    ScriptCallStack callStack;
    MsgState msg;
    SelState sel;
    BgmState bgm;
    LayerRecord layers[LAYER_COUNT];
    AnmRecord anms[LAYER_COUNT];
    SmallScreenState small;
    SeEntry se[SE_ENTRY_COUNT];
    RuleMask rule;
    WeatherState weather;
    uint32_t transAnmPending[LAYER_COUNT];
    BlogRing blog;
    RegionTbl region;
    OverlayPic overlayPic;
    FaceWnd face;
    ShakeState shake;
    int32_t zoomAnchor;
    FlashState flash;
    ScenePoint spriteZoomCentre;
    ScenePoint bgZoomCentre;
    ScenePoint bgZoomTarget;
    FullTextState fullText;
    SpriteOverlay spriteOverlays[SPRITE_OVERLAY_COUNT];
    EffectSaveRecord effect;
    uint32_t saveLock;
    int16_t vars[GAME_VAR_COUNT];
    char title[TITLE_BYTES];
};

// Writes fields little-endian into a growing buffer; each field at a multiple
// of its width from the start of the current block.
struct SaveWriter {
    std::vector<uint8_t>& out;
    size_t blockStart = 0;

    void Begin() { blockStart = out.size(); }
    void Align(size_t n) {
        while ((out.size() - blockStart) % n != 0) {
            out.push_back(0);
        }
    }
    void End(size_t size) {
        while (out.size() - blockStart < size) {
            out.push_back(0);
        }
    }
    void Put(uint64_t v, size_t n) {
        Align(n);
        for (size_t i = 0; i < n; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void U8(uint8_t& v) { Put(v, 1); }
    void U16(uint16_t& v) { Put(v, 2); }
    void I16(int16_t& v) { Put(static_cast<uint16_t>(v), 2); }
    void U32(uint32_t& v) { Put(v, 4); }
    void I32(int32_t& v) { Put(static_cast<uint32_t>(v), 4); }
    void F64(double& v) {
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        Put(bits, 8);
    }
    void Ptr() { Put(0, 4); }
    void Bytes(void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
};

// Reads fields the same way from a buffer whose length was checked; a read
// past the end sets ok = 0 and reads zeros.
struct SaveReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    size_t blockStart = 0;
    int ok = 1;

    void Begin() { blockStart = pos; }
    void Align(size_t n) { pos = blockStart + (pos - blockStart + n - 1) / n * n; }
    void End(size_t blockSize) {
        if (pos - blockStart > blockSize) {
            ok = 0;
        }
        pos = blockStart + blockSize;
    }
    uint64_t Get(size_t n) {
        Align(n);
        uint64_t v = 0;
        if (pos > size || size - pos < n) {
            ok = 0;
            pos = size;
            return 0;
        }
        for (size_t i = 0; i < n; ++i) {
            v |= static_cast<uint64_t>(data[pos + i]) << (8 * i);
        }
        pos += n;
        return v;
    }
    void U8(uint8_t& v) { v = static_cast<uint8_t>(Get(1)); }
    void U16(uint16_t& v) { v = static_cast<uint16_t>(Get(2)); }
    void I16(int16_t& v) { v = static_cast<int16_t>(Get(2)); }
    void U32(uint32_t& v) { v = static_cast<uint32_t>(Get(4)); }
    void I32(int32_t& v) { v = static_cast<int32_t>(static_cast<uint32_t>(Get(4))); }
    void F64(double& v) {
        uint64_t bits = Get(8);
        memcpy(&v, &bits, sizeof v);
    }
    void Ptr() { Get(4); }
    void Bytes(void* p, size_t n) {
        if (pos > size || size - pos < n) {
            ok = 0;
            pos = size;
            memset(p, 0, n);
            return;
        }
        memcpy(p, data + pos, n);
        pos += n;
    }
};

template <class V> void VisitRect(V& v, SlotRect& r) {
    v.I32(r.left);
    v.I32(r.top);
    v.I32(r.right);
    v.I32(r.bottom);
}

template <class V> void VisitEntry(V& v, QipEntry& e) {
    v.U32(e.width);
    v.U32(e.height);
    v.U32(e.x);
    v.U32(e.y);
    v.U32(e.keyed);
    v.U32(e.packedSize);
}

template <class V> void VisitCallStack(V& v, ScriptCallStack& s) {
    v.Begin();
    v.U32(s.depth);
    for (ScriptFrame& f : s.frame) {
        v.U32(f.scriptNo);
        v.U32(f.returnOffset);
        v.Bytes(f.name, sizeof f.name);
    }
    v.End(196);
}

template <class V> void VisitMsg(V& v, MsgState& m) {
    v.Begin();
    int32_t* ints[] = {&m.scriptNo, &m.skip,       &m.readSkip,   &m.skipStopped, &m.active,
                       &m.hidden,   &m.waiting,    &m.hasName,    &m.isRead,      &m.showAll,
                       &m.complete, &m.redraw,     &m.col,        &m.line,        &m.sizeMode,
                       &m.wndStyle, &m.shownBytes, &m.nameColour, &m.textColour,  &m.timed,
                       &m.timedDur};
    for (int32_t* p : ints) {
        v.I32(*p);
    }
    v.U32(m.timedStart);
    v.Bytes(m.colours, sizeof m.colours);
    v.Bytes(m.name, sizeof m.name);
    v.Bytes(m.text, sizeof m.text);
    v.End(3160);
}

template <class V> void VisitSel(V& v, SelState& s) {
    v.Begin();
    v.I32(s.active);
    v.I32(s.panelRedraw);
    v.I32(s.msgRedraw);
    v.I32(s.count);
    v.I32(s.enabledCount);
    for (SelItem& it : s.items) {
        v.I32(it.enabled);
        v.U8(it.action);
        v.U8(it.subOp);
        v.I32(it.hovered);
        v.U32(it.jumpOffset);
        v.U16(it.msgId);
        v.I32(it.var);
        v.I16(it.value);
        v.Bytes(it.text, sizeof it.text);
        v.Bytes(it.scriptName, sizeof it.scriptName);
        v.Align(4);
    }
    v.End(5268);
}

template <class V> void VisitBgm(V& v, BgmState& b) {
    v.Begin();
    v.I32(b.playing);
    v.Bytes(b.name, sizeof b.name);
    v.End(264);
}

template <class V> void VisitLayer(V& v, LayerRecord& l, AnmRecord& a) {
    v.Begin();
    v.U32(l.shown);
    v.U32(l.anmInUse);
    v.U32(l.additive);
    v.U32(l.partMask);
    VisitRect(v, l.src);
    VisitRect(v, l.dst);
    v.Ptr();
    v.Ptr();
    v.Bytes(l.name, sizeof l.name);
    v.I32(l.fade);
    v.U32(l.moving);
    v.I16(l.dx);
    v.I16(l.dy);
    VisitRect(v, l.from);
    v.U32(l.moveMs);
    v.F64(l.zoom);
    v.U32(l.zoomOn);
    v.U32(l.zoomDirty);
    v.U32(l.zoomable);
    VisitRect(v, l.zoomSrc);
    VisitRect(v, l.zoomDst);
    v.Ptr();
    v.Ptr();
    v.U32(l.zoomAnim);
    v.F64(l.zoomFrom);
    v.F64(l.zoomTo);
    v.U32(l.zoomMs);
    v.End(192);
    v.Begin();
    v.Bytes(a.base, sizeof a.base);
    for (AnmTrack& t : a.tracks) {
        v.U32(t.loop);
        for (int32_t& p : t.part) {
            v.I32(p);
        }
        for (uint32_t& ms : t.ms) {
            v.U32(ms);
        }
    }
    v.U32(a.dirty);
    v.I32(a.originX);
    v.I32(a.originY);
    for (QipEntry& e : a.parts) {
        VisitEntry(v, e);
    }
    for (AnmTrackState& s : a.state) {
        v.U32(s.steps);
        v.U32(s.cur);
        v.U32(s.running);
        v.U32(s.wait);
        v.U32(s.stopReq);
        v.U32(s.done);
        v.U32(s.startMs);
    }
    v.End(85624);
}

template <class V> void VisitSmall(V& v, SmallScreenState& s) {
    v.Begin();
    v.U32(s.shown);
    v.U32(s.partMask);
    VisitRect(v, s.picture);
    VisitRect(v, s.src);
    VisitRect(v, s.dst);
    v.Bytes(s.name, sizeof s.name);
    VisitEntry(v, s.entry);
    v.Ptr();
    v.Ptr();
    v.U32(s.scrolling);
    v.I32(s.scrollFromX);
    v.I32(s.scrollFromY);
    v.I32(s.scrollDx);
    v.I32(s.scrollDy);
    v.U32(s.scrollMs);
    v.U32(s.scrollStart);
    v.U32(s.moving);
    v.I32(s.moveFromX);
    v.I32(s.moveFromY);
    v.I32(s.moveDx);
    v.I32(s.moveDy);
    v.U32(s.moveMs);
    v.U32(s.moveStart);
    v.End(156);
}

template <class V> void VisitSe(V& v, SeEntry& e) {
    v.Begin();
    v.I32(e.inUse);
    v.I32(e.laughter);
    v.I32(e.loop);
    v.I32(e.wait);
    v.I32(e.volume);
    v.Bytes(e.name, sizeof e.name);
    v.End(36);
}

template <class V> void VisitRule(V& v, RuleMask& r) {
    v.Begin();
    v.U32(r.loaded);
    v.Ptr();
    v.Ptr();
    v.Bytes(r.name, sizeof r.name);
    v.End(24);
}

template <class V> void VisitWeather(V& v, WeatherState& w) {
    v.Begin();
    v.U32(w.active);
    v.I32(w.kind);
    v.I32(w.density);
    for (uint32_t& t : w.lastSpawn) {
        v.U32(t);
    }
    v.U32(w.filWidth);
    v.U32(w.filHeight);
    v.U32(w.filRowBytes);
    v.Ptr();
    v.Ptr();
    v.Bytes(w.filName, sizeof w.filName);
    for (auto& plane : w.particles) {
        for (WeatherParticle& p : plane) {
            v.U32(p.alive);
            v.I32(p.phase);
            v.I32(p.speed);
            v.I32(p.x);
            v.I32(p.y);
            v.U32(p.reserved);
        }
    }
    v.End(7256);
}

template <class V> void VisitBlog(V& v, BlogRing& b) {
    v.Begin();
    v.I32(b.screenOpen);
    v.I32(b.count);
    v.I32(b.head);
    for (BlogRecord& r : b.records) {
        v.I32(r.lines);
        v.I32(r.hasName);
        v.I32(r.hasVoice);
        v.I32(r.isChoice);
        v.I32(r.voiceClass);
        v.I32(r.choiceCount);
        v.I32(r.chosen);
        for (int32_t& e : r.enabled) {
            v.I32(e);
        }
        v.I32(r.sizeMode);
        v.I32(r.nameColour);
        v.I32(r.textColour);
        v.Bytes(r.voiceFile, sizeof r.voiceFile);
        v.Bytes(r.colours, sizeof r.colours);
        v.Bytes(r.name, sizeof r.name);
        v.Bytes(r.text, sizeof r.text);
        v.Align(4);
    }
    v.End(121868);
}

template <class V> void VisitRegion(V& v, RegionTbl& r) {
    v.Begin();
    v.U32(r.active);
    v.Bytes(r.file, sizeof r.file);
    v.I16(r.clicked);
    v.I16(r.hover);
    v.U32(r.value);
    v.U32(r.maskWidth);
    v.U32(r.maskHeight);
    v.I32(r.col);
    v.I32(r.row);
    for (uint32_t& i : r.varIndex) {
        v.U32(i);
    }
    v.Ptr();
    v.Ptr();
    v.Bytes(r.grid, sizeof r.grid);
    v.End(1360);
}

template <class V> void VisitOverlayPic(V& v, OverlayPic& o) {
    v.Begin();
    v.U32(o.shown);
    v.Bytes(o.name, sizeof o.name);
    v.I32(o.x);
    v.I32(o.y);
    v.U32(o.w);
    v.U32(o.h);
    v.Ptr();
    v.Ptr();
    v.U32(o.moving);
    v.I32(o.fromX);
    v.I32(o.fromY);
    v.I32(o.toX);
    v.I32(o.toY);
    v.U32(o.ms);
    v.U32(o.start);
    v.End(68);
}

template <class V> void VisitFace(V& v, FaceWnd& f) {
    v.Begin();
    v.I32(f.loaded);
    v.I32(f.composed);
    v.Ptr();
    v.Ptr();
    v.Bytes(f.name, sizeof f.name);
    v.End(28);
}

template <class V> void VisitShake(V& v, ShakeState& s) {
    v.Begin();
    v.I32(s.type);
    v.I32(s.count);
    v.I32(s.phase);
    v.I32(s.param);
    v.I32(s.amp);
    v.End(20);
}

template <class V> void VisitFlash(V& v, FlashState& f) {
    v.Begin();
    v.U32(f.on);
    v.U32(f.additive);
    v.U8(f.peak);
    v.U32(f.rising);
    v.I32(f.alpha);
    v.I32(f.step);
    v.U32(f.colour);
    v.End(28);
}

template <class V> void VisitPoint(V& v, ScenePoint& p) {
    v.Begin();
    v.I32(p.x);
    v.I32(p.y);
    v.End(8);
}

template <class V> void VisitFullText(V& v, FullTextState& f) {
    v.Begin();
    v.I32(f.on);
    v.I32(f.switchFade);
    v.I32(f.pageLines);
    v.I32(f.pageMsgs);
    v.End(16);
}

template <class V> void VisitSpriteOverlay(V& v, SpriteOverlay& o) {
    v.Begin();
    v.U32(o.shown);
    uint32_t w = static_cast<uint32_t>(o.w);
    uint32_t h = static_cast<uint32_t>(o.h);
    v.U32(w);
    v.U32(h);
    o.w = static_cast<int32_t>(w);
    o.h = static_cast<int32_t>(h);
    v.I32(o.dx);
    v.I32(o.dy);
    v.Ptr();
    v.Ptr();
    v.Bytes(o.name, sizeof o.name);
    v.End(40);
}

template <class V> void VisitEffect(V& v, EffectSaveRecord& e) {
    v.Begin();
    for (int32_t s = 0; s < EFFECT_ANIM_COUNT; ++s) {
        v.U32(e.present[s]);
        v.U32(e.mode[s]);
        v.Bytes(e.name[s], sizeof e.name[s]);
    }
    for (EffectInstance& i : e.inst) {
        v.I32(i.slot);
        v.U32(i.loop);
        v.U32(i.active);
        v.I32(i.x);
        v.I32(i.y);
        v.U32(i.durationMs);
    }
    v.End(SAVE_EFFECT_SIZE);
}

template <class V> void VisitU32Block(V& v, uint32_t& x) {
    v.Begin();
    v.U32(x);
    v.End(4);
}

// Every block in file order.
template <class V> void VisitImage(V& v, SaveImage& s, int withEffect) {
    VisitU32Block(v, s.tick);
    v.Begin();
    v.Bytes(s.scriptName, sizeof s.scriptName);
    VisitU32Block(v, s.pc);
    VisitCallStack(v, s.callStack);
    VisitMsg(v, s.msg);
    VisitSel(v, s.sel);
    VisitBgm(v, s.bgm);
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        VisitLayer(v, s.layers[L], s.anms[L]);
    }
    VisitSmall(v, s.small);
    for (SeEntry& e : s.se) {
        VisitSe(v, e);
    }
    VisitRule(v, s.rule);
    VisitWeather(v, s.weather);
    v.Begin();
    for (uint32_t& f : s.transAnmPending) {
        v.U32(f);
    }
    VisitBlog(v, s.blog);
    VisitRegion(v, s.region);
    VisitOverlayPic(v, s.overlayPic);
    VisitFace(v, s.face);
    VisitShake(v, s.shake);
    v.Begin();
    v.I32(s.zoomAnchor);
    VisitFlash(v, s.flash);
    VisitPoint(v, s.spriteZoomCentre);
    VisitPoint(v, s.bgZoomCentre);
    VisitPoint(v, s.bgZoomTarget);
    VisitFullText(v, s.fullText);
    for (SpriteOverlay& o : s.spriteOverlays) {
        VisitSpriteOverlay(v, o);
    }
    if (withEffect) {
        VisitEffect(v, s.effect);
    }
    VisitU32Block(v, s.saveLock);
    v.Begin();
    for (int16_t& x : s.vars) {
        v.I16(x);
    }
    v.Begin();
    v.Bytes(s.title, sizeof s.title);
}

void CaptureImage(SaveImage& s) {
    s.tick = PlatGetTime();
    memcpy(s.scriptName, gScript.name, sizeof s.scriptName);
    s.scriptName[SAVE_NAME_SIZE - 1] = '\0';
    s.pc = gScript.pc;
    s.callStack = gCallStack;
    s.msg = gMsg;
    s.sel = gSel;
    s.bgm = gBgm;
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        s.layers[L] = gLayers[L];
        s.anms[L] = gAnms[L];
    }
    s.small = gSmallScreen;
    memcpy(s.se, gSeEntries, sizeof s.se);
    s.rule = gRuleMask;
    s.weather = gWeather;
    memcpy(s.transAnmPending, gScene.transAnmPending, sizeof s.transAnmPending);
    s.blog = gBlog;
    s.region = gRegion;
    s.overlayPic = gOverlayPic;
    s.face = gFace;
    s.shake = gShake;
    s.zoomAnchor = gScene.zoomAnchor;
    s.flash = gFlash;
    s.spriteZoomCentre = gScene.spriteZoomCentre;
    s.bgZoomCentre = gScene.bgZoomCentre;
    s.bgZoomTarget = gScene.bgZoomTarget;
    s.fullText = gFullText;
    memcpy(s.spriteOverlays, gSpriteOverlays, sizeof s.spriteOverlays);
    if (gEffectSet != nullptr) {
        SaveEffectSet(gEffectSet, &s.effect);
    }
    s.saveLock = static_cast<uint32_t>(gScreens.saveLock);
    memcpy(s.vars, gScriptVars.v, sizeof s.vars);
    memcpy(s.title, gChapterTitle, sizeof s.title);
}

int Terminated(const char* s, size_t n) {
    return memchr(s, '\0', n) != nullptr;
}

int InRange(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi;
}

// Checks every name, count and index that the load uses.
int CheckImage(const SaveImage& s, int withEffect) {
    if (!Terminated(s.scriptName, sizeof s.scriptName) || s.scriptName[0] == '\0') {
        return 0;
    }
    if (s.callStack.depth > CALL_STACK_DEPTH) {
        return 0;
    }
    for (const ScriptFrame& f : s.callStack.frame) {
        if (!Terminated(f.name, sizeof f.name)) {
            return 0;
        }
    }
    const MsgState& m = s.msg;
    if (!Terminated(m.name, sizeof m.name) || !Terminated(m.text, sizeof m.text) ||
        !InRange(m.shownBytes, 0, MSG_TEXT_SIZE - 1) || !InRange(m.line, 0, MSG_TEXT_SIZE) ||
        !InRange(m.col, 0, MSG_TEXT_SIZE)) {
        return 0;
    }
    if (!InRange(s.sel.count, 0, SEL_ITEM_COUNT) ||
        !InRange(s.sel.enabledCount, 0, SEL_ITEM_COUNT)) {
        return 0;
    }
    for (const SelItem& it : s.sel.items) {
        if (!Terminated(it.text, sizeof it.text) ||
            !Terminated(it.scriptName, sizeof it.scriptName)) {
            return 0;
        }
    }
    if (!Terminated(s.bgm.name, sizeof s.bgm.name)) {
        return 0;
    }
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        const AnmRecord& a = s.anms[L];
        if (!Terminated(s.layers[L].name, sizeof s.layers[L].name) ||
            !Terminated(a.base, sizeof a.base)) {
            return 0;
        }
        for (const AnmTrackState& t : a.state) {
            if (t.steps > ANM_STEP_COUNT || t.cur >= ANM_STEP_COUNT) {
                return 0;
            }
        }
    }
    if (!Terminated(s.small.name, sizeof s.small.name)) {
        return 0;
    }
    for (const SeEntry& e : s.se) {
        if (!Terminated(e.name, sizeof e.name) || !InRange(e.volume, 0, SE_VOLUME_SCALE)) {
            return 0;
        }
    }
    if (!Terminated(s.rule.name, sizeof s.rule.name) ||
        !Terminated(s.weather.filName, sizeof s.weather.filName) ||
        !InRange(s.weather.kind, 0, WEATHER_KIND_MAX) || !InRange(s.weather.density, 0, 1)) {
        return 0;
    }
    for (const auto& plane : s.weather.particles) {
        for (const WeatherParticle& p : plane) {
            if (!InRange(p.phase, 0, WEATHER_PHASE_COUNT - 1) ||
                !InRange(p.speed, 0, WEATHER_SPEED_MAX)) {
                return 0;
            }
        }
    }
    const BlogRing& b = s.blog;
    if (!InRange(b.count, 0, BLOG_RECORD_COUNT) || !InRange(b.head, 0, BLOG_RECORD_COUNT - 1)) {
        return 0;
    }
    for (const BlogRecord& r : b.records) {
        if (!Terminated(r.voiceFile, sizeof r.voiceFile) || !Terminated(r.name, sizeof r.name) ||
            !InRange(r.choiceCount, 0, BLOG_CHOICE_COUNT)) {
            return 0;
        }
    }
    if (!Terminated(s.region.file, sizeof s.region.file) ||
        !InRange(s.region.col, 0, REGION_GRID_COLS - 1) ||
        !InRange(s.region.row, 0, REGION_GRID_ROWS - 1) ||
        !Terminated(s.overlayPic.name, sizeof s.overlayPic.name) ||
        !Terminated(s.face.name, sizeof s.face.name)) {
        return 0;
    }
    for (const SpriteOverlay& o : s.spriteOverlays) {
        if (!Terminated(o.name, sizeof o.name)) {
            return 0;
        }
    }
    if (withEffect) {
        for (int32_t a = 0; a < EFFECT_ANIM_COUNT; ++a) {
            if (!Terminated(s.effect.name[a], sizeof s.effect.name[a])) {
                return 0;
            }
        }
        for (const EffectInstance& i : s.effect.inst) {
            if (!InRange(i.slot, 0, EFFECT_ANIM_COUNT - 1)) {
                return 0;
            }
        }
    }
    return 1;
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

uint32_t GetU32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The thumbnail section: header and LZSS stream of the planes. 0 when the
// stream could not be made.
int AppendThumbnail(std::vector<uint8_t>& out, const uint8_t* planes) {
    char* stream = nullptr;
    size_t streamSize = 0;
    FILE* fp = open_memstream(&stream, &streamSize);
    if (fp == nullptr) {
        return 0;
    }
    int32_t packed = CompressLzss(planes, fp, static_cast<int32_t>(kThumbPlanesSize));
    int closed = fclose(fp);
    if (closed != 0 || packed <= 0 || static_cast<size_t>(packed) != streamSize) {
        free(stream);
        return 0;
    }
    uint8_t header[SAVE_THUMB_HEADER_SIZE] = {};
    PutU32(header, kQipMagic);
    header[4] = 1;  // one image
    header[6] = 24; // bits per pixel
    PutU32(header + 8, SAVE_THUMB_W);
    PutU32(header + 12, SAVE_THUMB_H);
    PutU32(header + 28, static_cast<uint32_t>(packed));
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), stream, stream + streamSize);
    free(stream);
    return 1;
}

// Frees what the current scene holds before a load replaces it.
void ReleaseScene() {
    if (gMovie.mode != 0) {
        FreeSlot(SLOT_MOVIE);
        CloseMovie();
        gMovie.mode = 0;
    }
    free(gSmallScreen.maskRaw);
    gSmallScreen.maskRaw = nullptr;
    gSmallScreen.mask = nullptr;
    for (SpriteOverlay& o : gSpriteOverlays) {
        free(o.maskRaw);
        o.maskRaw = nullptr;
        o.mask = nullptr;
    }
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        FreeLayerMask(L);
        FreeLayerZoomMask(L);
        if (gLayers[L].anmInUse) {
            FreeAnm(L);
        }
    }
    FreeRuleMask();
    if (gOverlayPic.shown) {
        FreeSlot(SLOT_CUTIN);
    }
    FreeOverlayPicMask();
    FreeFil();
    FreeRegionTbl();
    FreeFace();
}

void ApplyImage(const SaveImage& s, int withEffect) {
    gCallStack = s.callStack;
    gMsg = s.msg;
    gSel = s.sel;
    gBgm = s.bgm;
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        gLayers[L] = s.layers[L];
        gAnms[L] = s.anms[L];
    }
    gSmallScreen = s.small;
    memcpy(gSeEntries, s.se, sizeof s.se);
    gRuleMask = s.rule;
    gWeather = s.weather;
    memcpy(gScene.transAnmPending, s.transAnmPending, sizeof s.transAnmPending);
    gBlog = s.blog;
    gRegion = s.region;
    gOverlayPic = s.overlayPic;
    gFace = s.face;
    gShake = s.shake;
    gScene.zoomAnchor = s.zoomAnchor;
    gFlash = s.flash;
    gScene.spriteZoomCentre = s.spriteZoomCentre;
    gScene.bgZoomCentre = s.bgZoomCentre;
    gScene.bgZoomTarget = s.bgZoomTarget;
    gFullText = s.fullText;
    memcpy(gSpriteOverlays, s.spriteOverlays, sizeof s.spriteOverlays);
    if (withEffect && gEffectSet != nullptr) {
        LoadEffectSet(gEffectSet, &s.effect, PlatGetTime());
    }
    gScreens.saveLock = static_cast<int32_t>(s.saveLock);
    memcpy(gScriptVars.v, s.vars, sizeof s.vars);
    memset(gChapterTitle, 0, sizeof gChapterTitle);
    memcpy(gChapterTitle, s.title, sizeof s.title);
}

int LoadNamedMask(const char* name, uint8_t** raw, uint8_t** mask, QipEntry* entry) {
    char file[OVERLAY_NAME_SIZE + 8];
    snprintf(file, sizeof file, "%.*s.msk", OVERLAY_NAME_SIZE - 1, name);
    return LoadQipMask(1, file, CHIP_ARCHIVE, raw, mask, entry);
}

// Reloads the pictures, animations and masks of the layers (steps 7 to 9).
int ReloadLayers() {
    static int32_t partX[LAYER_COUNT][ANM_PART_COUNT];
    static int32_t partY[LAYER_COUNT][ANM_PART_COUNT];
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        for (int32_t v = 0; v < ANM_PART_COUNT; ++v) {
            partX[L][v] = static_cast<int32_t>(gAnms[L].parts[v].x);
            partY[L][v] = static_cast<int32_t>(gAnms[L].parts[v].y);
        }
    }
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        LayerRecord& rec = gLayers[L];
        rec.zoomMaskRaw = nullptr;
        rec.zoomMask = nullptr;
        rec.maskRaw = nullptr;
        rec.mask = nullptr;
        if (rec.zoomOn) {
            rec.zoomDirty = 1;
        }
        const char* maskName = nullptr;
        if (rec.anmInUse) {
            if (!LoadAnmParts(L)) {
                return 0;
            }
            maskName = gAnms[L].base;
        } else if (rec.name[0] != '\0') {
            char file[LAYER_NAME_SIZE + 8];
            snprintf(file, sizeof file, "%s.qip", rec.name);
            if (!LoadQipComposite(LayerBaseSlot(L), rec.partMask, CHIP_ARCHIVE, file)) {
                return 0;
            }
            maskName = rec.name;
        }
        if (L > 0 && maskName != nullptr) {
            QipEntry entry{};
            if (!LoadNamedMask(maskName, &rec.maskRaw, &rec.mask, &entry) ||
                !CreateSlot(SPRITE_MASK_SLOT + L, static_cast<int32_t>(entry.width),
                            static_cast<int32_t>(entry.height))) {
                return 0;
            }
        }
    }
    uint32_t restart = PlatGetTime() + ANM_RESTART_DELAY_MS;
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        for (AnmTrackState& t : gAnms[L].state) {
            if (t.running) {
                t.cur = 0;
                t.startMs = restart;
            }
        }
        for (int32_t v = 0; v < ANM_PART_COUNT; ++v) {
            gAnms[L].parts[v].x = static_cast<uint32_t>(partX[L][v]);
            gAnms[L].parts[v].y = static_cast<uint32_t>(partY[L][v]);
        }
    }
    return 1;
}

// Steps 10 to 14 and 19: the other pictures named by the blocks.
int ReloadPictures() {
    if (gRuleMask.loaded) {
        char name[RULE_NAME_SIZE];
        memcpy(name, gRuleMask.name, sizeof name);
        gRuleMask = {};
        if (!LoadRuleMask(name)) {
            return 0;
        }
    }
    if (gSmallScreen.name[0] != '\0') {
        char file[OVERLAY_NAME_SIZE + 8];
        snprintf(file, sizeof file, "%s.qip", gSmallScreen.name);
        if (!LoadQipComposite(SLOT_FRAME_OVERLAY, gSmallScreen.partMask, CHIP_ARCHIVE, file)) {
            return 0;
        }
        QipEntry entry{};
        if (LoadNamedMask(gSmallScreen.name, &gSmallScreen.maskRaw, &gSmallScreen.mask, &entry)) {
            gSmallScreen.maskWidth = static_cast<int32_t>(entry.width);
            gSmallScreen.maskHeight = static_cast<int32_t>(entry.height);
        }
    }
    if (gOverlayPic.shown) {
        char name[OVERLAY_NAME_SIZE];
        memcpy(name, gOverlayPic.name, sizeof name);
        if (!LoadOverlayPic(name, gOverlayPic.x, gOverlayPic.y)) {
            return 0;
        }
    }
    if (gFace.loaded) {
        char name[FACE_NAME_SIZE];
        memcpy(name, gFace.name, sizeof name);
        gFace = {};
        if (!LoadFace(name)) {
            return 0;
        }
    }
    if (gWeather.filName[0] != '\0') {
        char name[WEATHER_NAME_SIZE];
        memcpy(name, gWeather.filName, sizeof name);
        if (!LoadFil(CHIP_ARCHIVE, name)) {
            return 0;
        }
    }
    return 1;
}

int ReloadSpriteOverlays() {
    for (int32_t i = 0; i < SPRITE_OVERLAY_COUNT; ++i) {
        SpriteOverlay& o = gSpriteOverlays[i];
        if (o.name[0] == '\0') {
            continue;
        }
        char file[OVERLAY_NAME_SIZE + 8];
        snprintf(file, sizeof file, "%s.qip", o.name);
        if (!LoadQipToSurface(SLOT_CHAR_OVERLAY + i, 1, CHIP_ARCHIVE, file) ||
            !LoadNamedMask(o.name, &o.maskRaw, &o.mask, nullptr)) {
            return 0;
        }
    }
    return 1;
}

void RestartSound() {
    if (gBgm.playing && !GetMute(0)) {
        PlayBgm(gSndMgr, gBgm.name, GetVolume(0), 0, 0);
    } else {
        StopBgm(gSndMgr);
    }
    if (gRegion.active) {
        gRegion.active = 0;
        char file[REGION_FILE_SIZE];
        memcpy(file, gRegion.file, sizeof file);
        LoadRegionTbl(file, CHIP_ARCHIVE);
    }
    StopAllSe();
    gScript.lipSyncOn = 0;
    gScript.voiceStarted = 0;
    StopAllVoices();
    for (int32_t i = 0; i < SE_ENTRY_COUNT; ++i) {
        const SeEntry& e = gSeEntries[i];
        if (!e.inUse || !(e.loop || e.wait) || (e.laughter && GetDisableLaugh()) || GetMute(1)) {
            continue;
        }
        int32_t volume = GetVolume(1) * e.volume / SE_VOLUME_SCALE;
        PlaySnd(gSndMgr, i, e.name, SND_SE, volume, e.loop, 0, 0);
    }
}

} // namespace

int SaveGame(int32_t slot, int32_t isAuto) {
    SaveSysData();
    std::vector<uint8_t> out;
    out.reserve(SAVE_STATE_SIZE + kThumbPlanesSize);
    if (gScreens.thumbValid && gScreens.thumb != nullptr && !AppendThumbnail(out, gScreens.thumb)) {
        return 0;
    }
    int lipSync = gScript.lipSyncOn && gScript.voiceStarted &&
                  InRange(gScript.lipSyncLayer, 0, LAYER_COUNT - 1) &&
                  InRange(gScript.lipSyncTrack, 0, ANM_TRACK_COUNT - 1);
    if (lipSync) {
        gAnms[gScript.lipSyncLayer].state[gScript.lipSyncTrack].running = 0;
    }
    auto image = std::make_unique<SaveImage>();
    CaptureImage(*image);
    if (lipSync) {
        gAnms[gScript.lipSyncLayer].state[gScript.lipSyncTrack].running = 1;
    }
    SaveWriter w{out};
    VisitImage(w, *image, gEffectSet != nullptr);
    PlatMakeDir(GetSaveDir().c_str());
    if (!PlatWriteFileAtomic(GetSaveFilePath(slot, isAuto).c_str(), out.data(), out.size())) {
        return 0;
    }
    if (slot == QUICK_SAVE_SLOT && !isAuto) {
        gSaveLoad.quickSaveExists = 1;
        if (gSel.active || gMsg.active) {
            gSaveLoad.quickSaveLit = 1;
        }
    }
    if (!GetMute(1) && !isAuto) {
        PlaySnd(gSndMgr, SND_SCRIPT_SE_CHANNELS, "qsave.ogg", SND_SE, GetVolume(1), 0, 0, 0);
    }
    return 1;
}

int LoadGame(int32_t slot, int32_t isAuto) {
    FILE* fp = PlatOpenFile(GetSaveFilePath(slot, isAuto).c_str(), "rb");
    if (fp == nullptr) {
        return 0;
    }
    // The largest legal file: a thumbnail stream can grow past its input by
    // one flag byte in eight; one byte more shows a file that is too long.
    constexpr size_t maxSize =
        SAVE_THUMB_HEADER_SIZE + kThumbPlanesSize + kThumbPlanesSize / 8 + 16 + SAVE_STATE_SIZE;
    std::vector<uint8_t> data(maxSize + 1);
    size_t got = fread(data.data(), 1, data.size(), fp);
    fclose(fp);
    if (got > maxSize) {
        return 0;
    }
    size_t start = 0;
    if (got >= SAVE_THUMB_HEADER_SIZE && GetU32(data.data()) == kQipMagic) {
        const uint8_t* h = data.data();
        uint32_t packed = GetU32(h + 28);
        if (h[4] != 1 || h[5] != 0 || h[6] != 24 || h[7] != 0 || GetU32(h + 8) != SAVE_THUMB_W ||
            GetU32(h + 12) != SAVE_THUMB_H || packed > got - SAVE_THUMB_HEADER_SIZE) {
            return 0;
        }
        start = SAVE_THUMB_HEADER_SIZE + packed;
    }
    size_t stateSize = got - start;
    int withEffect;
    if (stateSize == SAVE_STATE_SIZE) {
        withEffect = 1;
    } else if (stateSize == SAVE_STATE_SIZE - SAVE_EFFECT_SIZE) {
        withEffect = 0;
    } else {
        return 0;
    }
    auto image = std::make_unique<SaveImage>();
    SaveReader r{data.data() + start, stateSize};
    VisitImage(r, *image, withEffect);
    if (!r.ok || r.pos != stateSize || !CheckImage(*image, withEffect)) {
        return 0;
    }

    ReleaseScene();
    ApplyImage(*image, withEffect);
    if (!LoadScript(SCRIPT_ARCHIVE, image->scriptName) || image->pc >= gScript.size) {
        return 0;
    }
    gScript.pc = image->pc;
    gBlog.screenOpen = 0;
    FillSlot(SLOT_MSGTEXT, 0);
    if (gMsgWnd.textAlpha != nullptr) {
        memset(gMsgWnd.textAlpha, 0, static_cast<size_t>(MSG_WND_W) * MSG_WND_H);
    }
    RedrawMsgText(0);
    if (!ReloadLayers() || !ReloadPictures()) {
        return 0;
    }
    RestartSound();
    if (!ReloadSpriteOverlays()) {
        return 0;
    }
    gScene.movesRunning = 0;
    gMsg.skipStopped = 0;
    gMsg.readSkip = 0;
    gMsg.skip = 0;
    for (LayerRecord& rec : gLayers) {
        rec.fade = 0;
        rec.moving = 0;
        rec.dx = 0;
        rec.dy = 0;
        rec.from = {};
        rec.moveMs = 0;
    }
    gScript.lipSyncLayer = 0;
    gScript.lipSyncTrack = 0;
    gAuto = {};
    gAutoSaveRequest = isAuto ? 1 : 0;
    gMsg.hidden = 0;
    gMsg.isRead = 1;
    if (!gMsg.active && !gSel.active) {
        gMsgWnd.visible = 0;
    } else if (gSel.active && gBlog.count > 0) {
        gMsgWnd.visible = 1;
    }
    gSaveLoad.quickSaveLit = 0;
    ComposeScene(0);
    StartTrans(LOAD_TRANS_KIND, LOAD_TRANS_MS);
    if (gMsg.active) {
        gMsgWnd.visible = 1;
        gMsgWnd.fading = 0;
    }
    return 1;
}
