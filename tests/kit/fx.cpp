/*
 * Writes the effect archive and region tables, and reads tables back. BuildEffectArc encodes each
 * animation into a qip entry, plus a msk entry when it has masks, then hands both type lists to
 * BuildArc. BuildTbl and ParseTbl share one fixed byte layout, so they must change together.
 */
#include "kit/fx.h"

#include <algorithm>

#include "kit/arc.h"

namespace kit {

Bytes BuildEffectArc(const std::vector<EffectAnimSource>& anims) {
    ArcTypeSource qip{"qip", {}, {}, {}};
    ArcTypeSource msk{"msk", {}, {}, {}};
    for (const EffectAnimSource& a : anims) {
        Bytes frames = BuildQip(a.frames, 24);
        // One animation that cannot be encoded empties the whole archive; it is not simply left
        // out.
        if (frames.empty()) {
            return {};
        }
        qip.entries.push_back({a.name, frames});
        if (!a.masks.empty()) {
            Bytes masks = BuildMsk(a.masks);
            if (masks.empty()) {
                return {};
            }
            msk.entries.push_back({a.name, masks});
        }
    }
    // The qip type is always present, even with no animations; the msk type only when some
    // animation had masks.
    std::vector<ArcTypeSource> types{qip};
    if (!msk.entries.empty()) {
        types.push_back(msk);
    }
    return BuildArc(types);
}

Bytes BuildTbl(const TblSource& table) {
    Bytes out;
    PutU32(out, table.value);
    for (size_t i = 0; i < kTblNameField; i++) {
        PutU8(out, i < table.image.size() ? uint8_t(table.image[i]) : 0);
    }
    for (size_t k = 0; k < kTblIds; k++) {
        PutU32(out, k < table.varIndex.size() ? table.varIndex[k] : 0);
    }
    for (size_t c = 0; c < kTblRows * kTblCols; c++) {
        PutU8(out, c < table.grid.size() ? table.grid[c] : 0);
    }
    out.resize(std::min(out.size(), table.truncateTo));
    return out;
}

int ParseTbl(const Bytes& file, TblSource* table, std::string* error) {
    if (file.size() < kTblSize) {
        *error = "a table has " + std::to_string(kTblSize) + " bytes, this one " +
                 std::to_string(file.size());
        return 0;
    }
    table->value = GetU32(file, 0);
    table->image.clear();
    for (size_t i = 0; i < kTblNameField && file[4 + i] != 0; i++) {
        table->image += char(file[4 + i]);
    }
    for (size_t k = 0; k < kTblIds; k++) {
        table->varIndex[k] = GetU32(file, 13 + 4 * k);
    }
    // The offsets follow from the layout: 4 + 9 = 13 for the ids, 13 + 255 x 4 = 1033 for the
    // grid, and 1033 + 18 x 16 = 1321, the size checked above.
    table->grid.assign(file.begin() + 1033, file.begin() + 1033 + kTblRows * kTblCols);
    table->truncateTo = kTblSize;
    return 1;
}

} // namespace kit
