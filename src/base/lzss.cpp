#include "base/lzss.h"

#include <cstring>

namespace {

constexpr uint32_t RING_MASK = LZSS_RING_SIZE - 1;
constexpr uint32_t START_POS = 1;              // the ring's first write position
constexpr uint32_t TREE_ROOT = LZSS_RING_SIZE; // node whose larger child is the root
constexpr uint32_t NO_NODE = 0;                // position 0 never enters the tree
constexpr uint32_t GROUP_SIZE = 1 + 2 * 8;     // flag byte and up to eight pairs
constexpr int ITEMS_PER_GROUP = 8;

// The match finder: a binary tree over the ring positions, keyed by the 17
// bytes that start at each position. Process-wide, as only one stream is
// packed at a time (the save thumbnail).
struct LzssEncoder {
    uint8_t ring[LZSS_RING_SIZE];
    uint32_t parent[LZSS_RING_SIZE + 1];
    uint32_t smaller[LZSS_RING_SIZE + 1];
    uint32_t larger[LZSS_RING_SIZE + 1];
    uint8_t group[GROUP_SIZE];
    uint32_t matchPos;
};
LzssEncoder gLzssEncoder;

void SetParent(uint32_t node, uint32_t parent) {
    if (node != NO_NODE) {
        gLzssEncoder.parent[node] = parent;
    }
}

// Points the link of old's parent that named old at replacement.
void RelinkParent(uint32_t old, uint32_t replacement) {
    LzssEncoder& e = gLzssEncoder;
    uint32_t p = e.parent[old];
    if (e.smaller[p] == old) {
        e.smaller[p] = replacement;
    } else {
        e.larger[p] = replacement;
    }
}

// Puts node next in old's place: it takes old's parent and both children.
void ReplaceNode(uint32_t old, uint32_t next) {
    LzssEncoder& e = gLzssEncoder;
    RelinkParent(old, next);
    e.parent[next] = e.parent[old];
    e.smaller[next] = e.smaller[old];
    e.larger[next] = e.larger[old];
    SetParent(e.smaller[next], next);
    SetParent(e.larger[next], next);
    e.parent[old] = NO_NODE;
}

void DeleteNode(uint32_t s) {
    LzssEncoder& e = gLzssEncoder;
    if (e.parent[s] == NO_NODE) {
        return; // not in the tree
    }
    if (e.larger[s] == NO_NODE || e.smaller[s] == NO_NODE) {
        uint32_t child = e.larger[s] == NO_NODE ? e.smaller[s] : e.larger[s];
        SetParent(child, e.parent[s]);
        uint32_t p = e.parent[s];
        if (e.larger[p] == s) {
            e.larger[p] = child;
        } else {
            e.smaller[p] = child;
        }
        e.parent[s] = NO_NODE;
        return;
    }
    // Both children: the largest node of the smaller side takes s's place.
    uint32_t q = e.smaller[s];
    while (e.larger[q] != NO_NODE) {
        q = e.larger[q];
    }
    DeleteNode(q);
    ReplaceNode(s, q);
}

// Inserts ring position r and returns the longest match found on the way down
// (its position in matchPos). Of equally long matches the last one met wins.
uint32_t InsertNode(uint32_t r) {
    LzssEncoder& e = gLzssEncoder;
    if (r == NO_NODE) {
        return 0;
    }
    uint32_t p = e.larger[TREE_ROOT];
    uint32_t best = 0;
    for (;;) {
        uint32_t i = 0;
        int delta = 0;
        for (; i < LZSS_LOOKAHEAD; i++) {
            delta = e.ring[(r + i) & RING_MASK] - e.ring[(p + i) & RING_MASK];
            if (delta != 0) {
                break;
            }
        }
        if (i >= best) {
            best = i;
            e.matchPos = p;
            if (i == LZSS_LOOKAHEAD) {
                ReplaceNode(p, r);
                return best;
            }
        }
        uint32_t* link = delta < 0 ? &e.smaller[p] : &e.larger[p];
        if (*link == NO_NODE) {
            *link = r;
            e.parent[r] = p;
            e.smaller[r] = NO_NODE;
            e.larger[r] = NO_NODE;
            return best;
        }
        p = *link;
    }
}

bool WriteAll(FILE* fp, const uint8_t* data, size_t size) {
    return fwrite(data, 1, size, fp) == size;
}

} // namespace

namespace {

// A pair at least this far back copies in two 16-byte moves: each move reads
// only bytes that are final when it runs (pairs are at most 17 bytes long).
constexpr size_t kWideDistance = 16;
// The bytes a wide pair copy writes (its 17 at most, and a spill past them).
constexpr size_t kWideCopy = 32;
// Room that lets a whole group decode with wide moves: at most 16 bytes in
// after the flag byte (and the 8 a literal run reads at once), eight pairs
// out and the last copy's spill.
constexpr size_t kWideGroupIn = GROUP_SIZE + 8;
constexpr size_t kWideGroupOut = ITEMS_PER_GROUP * LZSS_LOOKAHEAD + kWideCopy;

// Moves size bytes (a constant) from from to to: one load, then one store, so
// the ranges may overlap.
template <size_t size> inline void MoveBlock(uint8_t* to, const uint8_t* from) {
    uint8_t block[size];
    memcpy(block, from, size);
    memcpy(to, block, size);
}

// Copies len bytes from from to to, where the two ranges do not overlap
// (len 2..17), in a few fixed-size moves.
inline void CopyMatch(uint8_t* to, const uint8_t* from, uint32_t len) {
    if (len >= 8) {
        uint64_t a, b;
        memcpy(&a, from, 8);
        if (len > 16) {
            uint64_t c;
            memcpy(&b, from + 8, 8);
            memcpy(&c, from + len - 8, 8);
            memcpy(to, &a, 8);
            memcpy(to + 8, &b, 8);
            memcpy(to + len - 8, &c, 8);
            return;
        }
        memcpy(&b, from + len - 8, 8);
        memcpy(to, &a, 8);
        memcpy(to + len - 8, &b, 8);
    } else if (len >= 4) {
        uint32_t a, b;
        memcpy(&a, from, 4);
        memcpy(&b, from + len - 4, 4);
        memcpy(to, &a, 4);
        memcpy(to + len - 4, &b, 4);
    } else {
        uint16_t a, b;
        memcpy(&a, from, 2);
        memcpy(&b, from + len - 2, 2);
        memcpy(to, &a, 2);
        memcpy(to + len - 2, &b, 2);
    }
}

// Copies one pair of len bytes (room for them checked) from distance bytes
// back in dst to dst + out, byte for byte as the ring would: positions before
// dst (the ring not yet written) read as zeros.
void CopyPairExact(uint8_t* dst, size_t out, size_t distance, uint32_t len) {
    uint8_t* to = dst + out;
    if (distance > out) {
        // Starts before the first output byte, in the ring's zeros.
        for (uint32_t k = 0; k < len; k++) {
            to[k] = out + k >= distance ? dst[out + k - distance] : 0;
        }
    } else if (distance >= len) {
        CopyMatch(to, to - distance, len);
    } else if (distance == 1) {
        memset(to, to[-1], len); // a run of one byte
    } else {
        // The copy overlaps its own output: byte by byte repeats it.
        const uint8_t* from = to - distance;
        for (uint32_t k = 0; k < len; k++) {
            to[k] = from[k];
        }
    }
}

// The output distance of ring position pos when out bytes were written: the
// ring's write position r is (START_POS + out) mod 4096, and the byte at pos
// was written ((r - pos - 1) mod 4096) + 1 bytes back, which START_POS = 1
// makes ((out - pos) mod 4096) + 1.
static_assert(START_POS == 1);
inline size_t PairDistance(size_t out, uint32_t pos) {
    return ((uint32_t(out) - pos) & RING_MASK) + 1;
}

// How a group's decoding ended.
enum GroupEnd {
    kGroupDone,   // all eight items decoded
    kStreamEnded, // the end marker
    kStreamFault, // input ran out, or the output would pass dstLen
};

// Decodes the group with flag byte flags (already read) item by item, every
// read and write checked against srcLen and dstLen.
GroupEnd DecodeGroupChecked(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen,
                            uint32_t flags, size_t* in, size_t* out) {
    for (int item = 0; item < ITEMS_PER_GROUP; item++, flags >>= 1) {
        if (flags & 1) {
            if (*in >= srcLen || *out >= dstLen) {
                return kStreamFault;
            }
            dst[(*out)++] = src[(*in)++];
            continue;
        }
        if (srcLen - *in < 2) {
            return kStreamFault;
        }
        uint32_t pos = src[*in] << 4 | src[*in + 1] >> 4;
        uint32_t len = (src[*in + 1] & 0xF) + LZSS_MIN_MATCH;
        *in += 2;
        if (pos == 0) {
            return kStreamEnded;
        }
        if (dstLen - *out < len) {
            return kStreamFault;
        }
        CopyPairExact(dst, *out, PairDistance(*out, pos), len);
        *out += len;
    }
    return kGroupDone;
}

// Decodes the group with flag byte flags (already read) where src holds at
// least kWideGroupIn bytes from *in and dst room for kWideGroupOut bytes from
// *out; nearStart when *out may be below LZSS_RING_SIZE (a pair may then
// reach before dst). Each run of literals moves in one 8-byte block, each pair
// at least kWideDistance back in two 16-byte blocks (nearer ones, and those
// that reach before dst, byte for byte); bytes past the group's output may be
// overwritten (the next items write over them).
template <bool nearStart>
GroupEnd DecodeGroupWide(const uint8_t* src, uint8_t* dst, uint32_t flags, size_t* in,
                         size_t* out) {
    const uint8_t* ip = src + *in;
    uint8_t* op = dst + *out;
    // A bit for each pair of the group; the bits past its last item (all set)
    // stop the walk.
    uint32_t pairs = ~flags;
    uint32_t item = 0;
    GroupEnd end = kGroupDone;
    for (;;) {
        uint32_t pairItem = uint32_t(__builtin_ctz(pairs));
        MoveBlock<8>(op, ip); // the literals up to the pair
        ip += pairItem - item;
        op += pairItem - item;
        if (pairItem == ITEMS_PER_GROUP) {
            break;
        }
        uint32_t code = uint32_t(ip[0]) << 8 | ip[1]; // position (12 bits), length - 2 (4 bits)
        ip += 2;
        if (code >> 4 == 0) {
            end = kStreamEnded;
            break;
        }
        uint32_t len = (code & 0xF) + LZSS_MIN_MATCH;
        size_t out = size_t(op - dst);
        size_t distance = PairDistance(out, code >> 4);
        if (distance >= kWideDistance && (!nearStart || distance <= out)) {
            const uint8_t* from = op - distance;
            MoveBlock<16>(op, from);
            MoveBlock<16>(op + 16, from + 16); // reads the first move's bytes when near
        } else {
            CopyPairExact(dst, out, distance, len);
        }
        op += len;
        item = pairItem + 1;
        pairs &= pairs - 1;
    }
    *in = size_t(ip - src);
    *out = size_t(op - dst);
    return end;
}

// The input bytes of a group after its flag byte: one for each literal, two
// for each pair.
constexpr auto kGroupInput = [] {
    struct {
        uint8_t bytes[256];
    } table{};
    for (uint32_t flags = 0; flags < 256; flags++) {
        table.bytes[flags] = uint8_t(2 * ITEMS_PER_GROUP - __builtin_popcount(flags));
    }
    return table;
}();

// Decodes whole groups with DecodeGroupWide<false> from *in (a flag byte)
// while both buffers have room for one; *out >= LZSS_RING_SIZE. Each next
// flag byte is read as soon as the group's own is known, so that the next
// group does not wait for it. kGroupDone when it stopped for lack of room,
// with *in at the flag byte of the group not decoded.
GroupEnd DecodeGroupsWide(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen,
                          size_t* in, size_t* out) {
    if (srcLen - *in <= kWideGroupIn || dstLen - *out < kWideGroupOut) {
        return kGroupDone;
    }
    // The last flag byte and output position a wide group may start at.
    size_t lastIn = srcLen - kWideGroupIn - 1;
    size_t lastOut = dstLen - kWideGroupOut;
    size_t i = *in;
    size_t o = *out;
    uint32_t flags = src[i];
    GroupEnd end = kGroupDone;
    do {
        i++;
        uint32_t next = src[i + kGroupInput.bytes[flags]];
        end = DecodeGroupWide<false>(src, dst, flags, &i, &o);
        flags = next;
    } while (end == kGroupDone && i <= lastIn && o <= lastOut);
    *in = i;
    *out = o;
    return end;
}

} // namespace

// The ring is only the format's way of addressing earlier output: the byte at
// ring position p was written distance ((r - p - 1) mod 4096) + 1 bytes
// before the current output position, where r is the ring's write position.
// So a pair copies straight from dst; positions the ring never had written
// (within its first 4096 bytes) read as the ring's initial zeros.
int DecodeLzss(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen, size_t* written) {
    size_t in = 0;
    size_t out = 0;
    GroupEnd end = kGroupDone;
    while (end == kGroupDone) {
        if (out >= LZSS_RING_SIZE) {
            end = DecodeGroupsWide(src, srcLen, dst, dstLen, &in, &out);
            if (end != kGroupDone) {
                break;
            }
        }
        // One group near an end of either buffer, or in the ring's first lap.
        if (in >= srcLen) {
            end = kStreamFault; // out of input before the end marker
            break;
        }
        uint32_t flags = src[in++];
        if (srcLen - in >= kWideGroupIn && dstLen - out >= kWideGroupOut) {
            end = DecodeGroupWide<true>(src, dst, flags, &in, &out);
        } else {
            end = DecodeGroupChecked(src, srcLen, dst, dstLen, flags, &in, &out);
        }
    }
    if (written != nullptr) {
        *written = out;
    }
    return end == kStreamEnded ? 1 : 0;
}

int32_t CompressLzss(const uint8_t* src, FILE* fp, int32_t srcLen) {
    LzssEncoder& e = gLzssEncoder;
    if (srcLen < 0) {
        return -1;
    }
    memset(&e, 0, sizeof e);
    int32_t written = 0;
    int32_t next = 0; // source index

    uint32_t r = START_POS;
    uint32_t lookahead = 0;
    while (lookahead < LZSS_LOOKAHEAD && next < srcLen) {
        e.ring[r + lookahead] = src[next++];
        lookahead++;
    }
    e.larger[TREE_ROOT] = r;
    e.parent[r] = TREE_ROOT;

    uint32_t matchLen = 0;
    uint8_t mask = 1;
    uint32_t groupLen = 0;
    if (lookahead == 0) {
        // Only the end marker, behind a flag byte of 0.
        return WriteAll(fp, e.group, 3) ? 3 : -1;
    }
    while (lookahead > 0) {
        if (matchLen > lookahead) {
            matchLen = lookahead;
        }
        uint32_t advance;
        if (matchLen < LZSS_MIN_MATCH) {
            e.group[0] |= mask;
            e.group[1 + groupLen++] = e.ring[r];
            advance = 1;
        } else {
            uint32_t code = e.matchPos << 4 | (matchLen - LZSS_MIN_MATCH);
            e.group[1 + groupLen++] = static_cast<uint8_t>(code >> 8);
            e.group[1 + groupLen++] = static_cast<uint8_t>(code);
            advance = matchLen;
        }
        mask = static_cast<uint8_t>(mask << 1);
        if (mask == 0) {
            if (!WriteAll(fp, e.group, groupLen + 1)) {
                return -1;
            }
            written += static_cast<int32_t>(groupLen + 1);
            memset(e.group, 0, sizeof e.group);
            mask = 1;
            groupLen = 0;
        }
        for (uint32_t k = 0; k < advance; k++) {
            uint32_t s = (r + LZSS_LOOKAHEAD) & RING_MASK;
            DeleteNode(s);
            if (next < srcLen) {
                e.ring[s] = src[next++];
            } else {
                lookahead--;
            }
            r = (r + 1) & RING_MASK;
            if (lookahead > 0) {
                matchLen = InsertNode(r);
            }
        }
    }
    // The end marker is the next item, with its flag bit 0.
    e.group[1 + groupLen] = 0;
    e.group[2 + groupLen] = 0;
    if (!WriteAll(fp, e.group, groupLen + 3)) {
        return -1;
    }
    return written + static_cast<int32_t>(groupLen + 3);
}
