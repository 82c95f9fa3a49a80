/*
 * Turns the game's state blocks into the save file's state section and back. VisitImage names
 * every field once, in file order, and runs with either SaveWriter, which appends little-endian
 * bytes, or SaveReader, which reads them, so the written and the read layouts cannot drift apart.
 * Each block opens with Begin; a typed field is aligned to its own width from the block's start,
 * and End pads or skips to the block's fixed size. CaptureSaveImage copies the live globals into a
 * SaveImage before writing, and ApplySaveImage copies a read and checked image back.
 */
#include "game/savegame_layout.h"

#include <cstring>

#include "base/range.h"
#include "platform/plat_clock.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "text/text_blocks.h"
#include "script/script_blocks.h"
#include "game/game_blocks.h"

namespace {

// Writes fields little-endian into a growing buffer; each field at a multiple
// of its width from the start of the current block.
struct SaveWriter {
    // The caller's buffer; the writer only appends to it and never rewrites earlier bytes.
    std::vector<uint8_t>& out;
    // Offset in out where the current block began; alignment counts from here, not from the start
    // of the file.
    size_t blockStart = 0;

    void Begin() { blockStart = out.size(); }
    // Pads with zeros until the offset inside the block is a multiple of n: a block at offset 10
    // holding 3 bytes gets one zero before a 4-byte field.
    void Align(size_t n) {
        while ((out.size() - blockStart) % n != 0) {
            out.push_back(0);
        }
    }
    // Pads with zeros up to the block's fixed size, so the next block starts at blockStart + size.
    void End(size_t size) {
        while (out.size() - blockStart < size) {
            out.push_back(0);
        }
    }
    // Aligns, then writes the n low bytes, least significant first: Put(0x0102, 2) writes 02 01.
    void Put(uint64_t v, size_t n) {
        Align(n);
        for (size_t i = 0; i < n; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void U8(uint8_t& v) { Put(v, 1); }
    void U16(uint16_t& v) { Put(v, 2); }
    // The unsigned cast keeps the two's-complement bits: -1 is written as FF FF.
    void I16(int16_t& v) { Put(static_cast<uint16_t>(v), 2); }
    void U32(uint32_t& v) { Put(v, 4); }
    void I32(int32_t& v) { Put(static_cast<uint32_t>(v), 4); }
    // The double's bit pattern goes out as 8 little-endian bytes, aligned to 8 inside the block.
    void F64(double& v) {
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        Put(bits, 8);
    }
    // A pointer takes 4 zero bytes; the resource it points to is reloaded by name after a load.
    void Ptr() { Put(0, 4); }
    // Raw bytes with no alignment; the next typed field realigns itself.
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
    // Cleared by any read past the end or any block that outgrows its size, and never set back to
    // 1.
    int ok = 1;

    void Begin() { blockStart = pos; }
    // Rounds pos up to a multiple of n counted from blockStart: blockStart 100, pos 105, n 4 gives
    // 100 + (5 + 3) / 4 * 4 = 108.
    void Align(size_t n) { pos = blockStart + (pos - blockStart + n - 1) / n * n; }
    // A block whose fields ran past its fixed size fails the read; pos then jumps to the block's
    // end, skipping its padding.
    void End(size_t blockSize) {
        if (pos - blockStart > blockSize) {
            ok = 0;
        }
        pos = blockStart + blockSize;
    }
    uint64_t Get(size_t n) {
        Align(n);
        uint64_t v = 0;
        // After Align, pos can already lie past size; testing size - pos < n also avoids
        // overflowing pos + n.
        if (pos > size || size - pos < n) {
            ok = 0;
            // Pinned at size so every later read fails as well; ok is already 0, so ReadSaveImage
            // refuses the data even though pos then equals size.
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
    // Goes through uint32_t so the bits come back as two's complement: 0xFFFFFFFF reads as -1.
    void I32(int32_t& v) { v = static_cast<int32_t>(static_cast<uint32_t>(Get(4))); }
    void F64(double& v) {
        uint64_t bits = Get(8);
        memcpy(&v, &bits, sizeof v);
    }
    // Consumes the 4 bytes of a stored pointer; no pointer field is written.
    void Ptr() { Get(4); }
    // On short input the destination is zero-filled instead of being left with stale bytes.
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

// Four 32-bit fields inside the enclosing block; no Begin of its own, so they align from that
// block's start.
template <class V> void VisitRect(V& v, SlotRect& r) {
    v.I32(r.left);
    v.I32(r.top);
    v.I32(r.right);
    v.I32(r.bottom);
}

// A picture's directory entry as six 32-bit fields inside the enclosing block.
template <class V> void VisitEntry(V& v, QipEntry& e) {
    v.U32(e.width);
    v.U32(e.height);
    v.U32(e.x);
    v.U32(e.y);
    v.U32(e.keyed);
    v.U32(e.packedSize);
}

// One block of 196 bytes: the depth, then every frame, whatever the depth.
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

// The order of this array is the order in the file; reordering it changes the save format.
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
    // The colour, name and text arrays are stored raw, with no terminator check here (CheckImage
    // makes it).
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
    // Each item ends with Align(4), so an item's size is a multiple of 4 whatever the lengths of
    // its two strings.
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

// Two blocks: the layer record (192 bytes), then its animation record (85624 bytes), each sized by
// its own End.
template <class V> void VisitLayer(V& v, LayerRecord& l, AnmRecord& a) {
    v.Begin();
    v.U32(l.shown);
    v.U32(l.anmInUse);
    v.U32(l.additive);
    v.U32(l.partMask);
    VisitRect(v, l.src);
    VisitRect(v, l.dst);
    // Two pointer slots of 4 zero bytes each; the layer's picture is reloaded from its name.
    v.Ptr();
    v.Ptr();
    v.Bytes(l.name, sizeof l.name);
    v.I32(l.fade);
    v.U32(l.moving);
    v.I16(l.dx);
    v.I16(l.dy);
    VisitRect(v, l.from);
    v.U32(l.moveMs);
    // An 8-byte field: Align pads the block to a multiple of 8 first.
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
    // Every track is stored, running or not, with its loop flag, parts and step times.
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
    // A track's step count and current step; CheckImage bounds both against ANM_STEP_COUNT.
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

// The width and height are int32_t but stored as 32-bit unsigned through temporaries; copying back
// hands the reader's values to o and leaves the writer's unchanged.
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

// The effect record is packed: each animation slot (17 bytes) and each
// instance (24 bytes) follows the one before with no padding, so each starts
// a block of its own for the alignment.
template <class V> void VisitEffect(V& v, EffectSaveRecord& e) {
    // No End: each slot (17 bytes) and each instance (24 bytes) is a block of exactly its fields.
    // Since each opens its own block, the first instance, starting at byte 17 after one slot,
    // writes its 32-bit fields from there with no padding.
    for (int32_t s = 0; s < EFFECT_ANIM_COUNT; ++s) {
        v.Begin();
        v.U32(e.present[s]);
        v.U32(e.mode[s]);
        v.Bytes(e.name[s], sizeof e.name[s]);
    }
    for (EffectInstance& i : e.inst) {
        v.Begin();
        v.I32(i.slot);
        v.U32(i.loop);
        v.U32(i.active);
        v.I32(i.x);
        v.I32(i.y);
        v.U32(i.durationMs);
    }
}

// A block holding only one 32-bit value, so that value starts at a new alignment origin.
template <class V> void VisitU32Block(V& v, uint32_t& x) {
    v.Begin();
    v.U32(x);
    v.End(4);
}

// Every block in file order.
template <class V> void VisitImage(V& v, SaveImage& s, int withEffect) {
    // The tick opens the state section; SaveGame keeps it from reading as the thumbnail's magic.
    VisitU32Block(v, s.tick);
    // A block with no End: its length is just the name field, and the next VisitU32Block opens its
    // own.
    v.Begin();
    v.Bytes(s.scriptName, sizeof s.scriptName);
    VisitU32Block(v, s.pc);
    VisitCallStack(v, s.callStack);
    VisitMsg(v, s.msg);
    VisitSel(v, s.sel);
    VisitBgm(v, s.bgm);
    // A layer's record and its animation record are interleaved, layer by layer.
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        VisitLayer(v, s.layers[L], s.anms[L]);
    }
    VisitSmall(v, s.small);
    for (SeEntry& e : s.se) {
        VisitSe(v, e);
    }
    VisitRule(v, s.rule);
    VisitWeather(v, s.weather);
    // The pending flags form a block sized by the array itself, with no padding to a fixed size.
    v.Begin();
    for (uint32_t& f : s.transAnmPending) {
        v.U32(f);
    }
    VisitBlog(v, s.blog);
    VisitRegion(v, s.region);
    VisitOverlayPic(v, s.overlayPic);
    VisitFace(v, s.face);
    VisitShake(v, s.shake);
    // The zoom anchor opens a block of its own; the flash and the points that follow each open
    // theirs.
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
    // Present only when the state section has the larger size (CheckSaveBytes chooses); the two
    // layouts differ only by SAVE_EFFECT_SIZE bytes.
    if (withEffect) {
        VisitEffect(v, s.effect);
    }
    VisitU32Block(v, s.saveLock);
    // Each variable is a 16-bit field, aligned to 2 inside this block.
    v.Begin();
    for (int16_t& x : s.vars) {
        v.I16(x);
    }
    // The title comes last; as ReadSaveImage demands pos == size, its field must end exactly at
    // the end of the data.
    v.Begin();
    v.Bytes(s.title, sizeof s.title);
}

// 1 when a NUL lies within the first n bytes, so the field reads as a C string that stays inside
// its array.
int Terminated(const char* s, size_t n) {
    return memchr(s, '\0', n) != nullptr;
}

// Checks every name, count and index that the load uses. Each bound is one
// the engine keeps wherever it writes the field, so only a damaged file
// fails it: names end inside their fields, counts and indexes address their
// arrays, positions lie inside their text.
int CheckImage(const SaveImage& s, int withEffect) {
    // The name must be terminated and not empty, since the load resumes the script by this name.
    if (!Terminated(s.scriptName, sizeof s.scriptName) || s.scriptName[0] == '\0') {
        return 0;
    }
    // The depth may equal CALL_STACK_DEPTH (a full stack) but not exceed it.
    if (s.callStack.depth > CALL_STACK_DEPTH) {
        return 0;
    }
    for (const ScriptFrame& f : s.callStack.frame) {
        if (!Terminated(f.name, sizeof f.name)) {
            return 0;
        }
    }
    const MsgState& m = s.msg;
    // shownBytes indexes the text, so it stops at MSG_TEXT_SIZE - 1, while line and col may reach
    // MSG_TEXT_SIZE.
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
            // steps may equal ANM_STEP_COUNT (every step used), while cur must index a step.
            if (t.steps > ANM_STEP_COUNT || t.cur >= ANM_STEP_COUNT) {
                return 0;
            }
        }
    }
    if (!Terminated(s.small.name, sizeof s.small.name)) {
        return 0;
    }
    // The sound instructions keep the volume operand as the script gives it,
    // any signed byte; the load scales and bounds it as they do.
    for (const SeEntry& e : s.se) {
        // A signed byte: -128 to 127.
        if (!Terminated(e.name, sizeof e.name) || !InRange(e.volume, INT8_MIN, INT8_MAX)) {
            return 0;
        }
    }
    // The weather's density chooses its spawn intervals (any kind is kept:
    // one without particles draws nothing); a particle's phase and speed
    // index the sway and speed tables.
    if (!Terminated(s.rule.name, sizeof s.rule.name) ||
        !Terminated(s.weather.filName, sizeof s.weather.filName) ||
        !InRange(s.weather.density, 0, 1)) {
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
    // The page's counters place rows on the screen and count back over the
    // backlog.
    if (!InRange(s.fullText.pageLines, 0, FULLTEXT_PAGE_LINES_MAX) ||
        !InRange(s.fullText.pageMsgs, 0, BLOG_RECORD_COUNT)) {
        return 0;
    }
    const BlogRing& b = s.blog;
    // count may equal BLOG_RECORD_COUNT (a full ring); head is an index into it.
    if (!InRange(b.count, 0, BLOG_RECORD_COUNT) || !InRange(b.head, 0, BLOG_RECORD_COUNT - 1)) {
        return 0;
    }
    for (const BlogRecord& r : b.records) {
        if (!Terminated(r.voiceFile, sizeof r.voiceFile) || !Terminated(r.name, sizeof r.name) ||
            !InRange(r.choiceCount, 0, BLOG_CHOICE_COUNT)) {
            return 0;
        }
    }
    // The keyboard selection must lie on the grid: col 0 to 15, row 0 to 17.
    if (!Terminated(s.region.file, sizeof s.region.file) ||
        !InRange(s.region.col, 0, REGION_GRID_COLS - 1) ||
        !InRange(s.region.row, 0, REGION_GRID_ROWS - 1) ||
        !Terminated(s.overlayPic.name, sizeof s.overlayPic.name) ||
        !Terminated(s.face.name, sizeof s.face.name)) {
        return 0;
    }
    // A region id's variable is read while the table is active.
    for (uint32_t v : s.region.varIndex) {
        // Every entry is checked, whether or not the table is active.
        if (v >= static_cast<uint32_t>(SCRIPT_VAR_COUNT)) {
            return 0;
        }
    }
    for (const SpriteOverlay& o : s.spriteOverlays) {
        if (!Terminated(o.name, sizeof o.name)) {
            return 0;
        }
    }
    // The small screen's window and pans, the pictures' places and the
    // effects' phases as the engine leaves them.
    if (!CheckOverlayRecords(s.small, s.overlayPic, s.spriteOverlays) ||
        !CheckScreenEffectRecords(s.shake, s.flash)) {
        return 0;
    }
    if (withEffect) {
        for (int32_t a = 0; a < EFFECT_ANIM_COUNT; ++a) {
            if (!Terminated(s.effect.name[a], sizeof s.effect.name[a])) {
                return 0;
            }
        }
        // A running instance shows the animation of its slot over its
        // duration (never 0 once started); a stopped one uses neither.
        for (const EffectInstance& i : s.effect.inst) {
            // A stopped instance passes whatever its slot and duration hold.
            if (i.active && (!InRange(i.slot, 0, EFFECT_ANIM_COUNT - 1) || i.durationMs == 0)) {
                return 0;
            }
        }
    }
    return 1;
}

} // namespace

void WriteSaveImage(std::vector<uint8_t>& out, SaveImage& s, int withEffect) {
    // Appends to out; withEffect chooses whether the effect record is written.
    SaveWriter w{out};
    VisitImage(w, s, withEffect);
}

int ReadSaveImage(const uint8_t* data, size_t size, SaveImage& s, int withEffect) {
    SaveReader r{data, size};
    VisitImage(r, s, withEffect);
    // Three conditions: no overrun and no block past its size, every byte consumed (trailing bytes
    // are refused), and the checks of names, counts and indexes. s is overwritten even when this
    // returns 0.
    return r.ok && r.pos == size && CheckImage(s, withEffect);
}

void CaptureSaveImage(SaveImage& s) {
    // The lip-sync indexes are used only when they address a layer and a track, so the writes into
    // gAnms stay inside their arrays.
    int lipSync = gScript.lipSyncOn && gScript.voiceStarted &&
                  InRange(gScript.lipSyncLayer, 0, LAYER_COUNT - 1) &&
                  InRange(gScript.lipSyncTrack, 0, ANM_TRACK_COUNT - 1);
    // The lip-sync track is stored stopped, so that a load does not start a
    // mouth without its voice; afterwards it gets back the running flag it
    // had (a track whose voice already ended stays stopped).
    uint32_t lipSyncRunning = 0;
    if (lipSync) {
        lipSyncRunning = gAnms[gScript.lipSyncLayer].state[gScript.lipSyncTrack].running;
        // Cleared before gAnms is copied below, so the stored copy holds the track stopped.
        gAnms[gScript.lipSyncLayer].state[gScript.lipSyncTrack].running = 0;
    }
    // The clock's time; SaveGame changes it when it equals the thumbnail magic and no thumbnail
    // precedes it.
    s.tick = PlatGetTime();
    memcpy(s.scriptName, gScript.name, sizeof s.scriptName);
    // Forced terminator for a script name that fills the whole field.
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
    // Without an effect set s.effect is left as it was; SaveGame then writes the shorter layout,
    // as it passes gEffectSet != nullptr.
    if (gEffectSet != nullptr) {
        SaveEffectSet(gEffectSet, &s.effect);
    }
    s.saveLock = static_cast<uint32_t>(gScreens.saveLock);
    memcpy(s.vars, gScriptVars.v, sizeof s.vars);
    memcpy(s.title, gChapterTitle, sizeof s.title);
    if (lipSync) {
        // Put back after every copy, so the live game keeps the flag it had.
        gAnms[gScript.lipSyncLayer].state[gScript.lipSyncTrack].running = lipSyncRunning;
    }
}

// The tick, script name and program counter are not applied here: RestoreSave hands the name and
// the program counter to ResumeScript.
void ApplySaveImage(const SaveImage& s, int withEffect) {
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
    // Applied only when the file carried the record and an effect set exists; LoadEffectSet is
    // given the current time.
    if (withEffect && gEffectSet != nullptr) {
        LoadEffectSet(gEffectSet, &s.effect, PlatGetTime());
    }
    gScreens.saveLock = static_cast<int32_t>(s.saveLock);
    memcpy(gScriptVars.v, s.vars, sizeof s.vars);
    // Zeroed first, so any bytes of gChapterTitle past the stored title's size are zero.
    memset(gChapterTitle, 0, sizeof gChapterTitle);
    memcpy(gChapterTitle, s.title, sizeof s.title);
}
