// Lookups in a built section: whether tiles lie in its last column or row (the editor asks before it
// shrinks a section), and the destination modifier that a text names.
#include <algorithm>
#include <cmath>

#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr int kFrontTiles = 9, kBackTiles = 12;

// Whether a tile at either depth covers one of the points (at, 16 i) of a column (or (16 i, at) of a
// row) for the whole numbers i from 0 while i <= last, as a point lookup at each would find: a tile
// covers [x, x + width * xscale) across and likewise down, in single precision. One pass over the
// tiles, so a section a million cells long costs what its tiles cost, not what its length costs.
bool TileOnLine(CInstance* self, CInstance* other, bool column, double at, double last) {
    double lastStep = std::floor(last);
    if (kit::Le(lastStep + 1, last)) lastStep += 1;   // the script's comparison has a tolerance
    if (lastStep < 0) return false;
    const float line = static_cast<float>(at);
    for (int depth : {kFrontTiles, kBackTiles}) {
        kit::Value ids = kit::Call(B::tile_get_ids_at_depth, self, other, depth);
        for (int32_t k = 0;; ++k) {
            const RValue* cell = RValue_ArrayCell(ids.get(), k);
            if (!cell) break;
            const kit::Value id = kit::Value::Adopt(RValue_MakeReal(RValue_GetReal(const_cast<RValue*>(cell))));
            if (!kit::Cond(kit::Call(B::tile_exists, self, other, id))) continue;
            const float x = static_cast<float>(kit::Call(B::tile_get_x, self, other, id).Real());
            const float y = static_cast<float>(kit::Call(B::tile_get_y, self, other, id).Real());
            const float x2 = x + static_cast<float>(kit::Call(B::tile_get_width, self, other, id).Real()) *
                                     static_cast<float>(kit::Call(B::tile_get_xscale, self, other, id).Real());
            const float y2 = y + static_cast<float>(kit::Call(B::tile_get_height, self, other, id).Real()) *
                                     static_cast<float>(kit::Call(B::tile_get_yscale, self, other, id).Real());
            const float across[2] = {std::min(x, x2), std::max(x, x2)}, down[2] = {std::min(y, y2), std::max(y, y2)};
            const float* fixed = column ? across : down;   // the line's own coordinate must fall inside
            const float* along = column ? down : across;   // and one of its points along the other
            if (!(line >= fixed[0] && line < fixed[1])) continue;
            const double first = std::max(0.0, std::ceil(static_cast<double>(along[0]) / 16));
            if (first <= lastStep && static_cast<float>(first * 16) < along[1]) return true;
        }
    }
    return false;
}

}  // namespace

// scr_check_tiles_right(w, h): 1 when a tile lies in column w - 1, rows 0 through h (one past the
// section, as the editor has always asked).
RValue& qvl_Script_scr_check_tiles_right(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const double w = level::Arg(argc, args, 0).Real(), h = level::Arg(argc, args, 1).Real();
    return kit::Return(result, kit::Value(TileOnLine(self, other, true, (w - 1) * 16, h) ? 1 : 0));
}

// scr_check_tiles_down(w, h): 1 when a tile lies in row h - 1, columns 0 through w.
RValue& qvl_Script_scr_check_tiles_down(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const double w = level::Arg(argc, args, 0).Real(), h = level::Arg(argc, args, 1).Real();
    return kit::Return(result, kit::Value(TileOnLine(self, other, false, (h - 1) * 16, w) ? 1 : 0));
}

// scr_find_marker(text): the id of the earliest-created destination modifier whose text equals
// `text`, else noone. The walk visits the newest first and keeps the last match it sees, so equal
// destinations always give the same one.
RValue& qvl_Script_scr_find_marker(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value text = level::Arg(argc, args, 0);
    kit::Value found(kit::kNoone);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_cc_dest, [&] {
        if (kit::Eq(kit::Get(s, V::cc_text), text)) found = kit::Get(s, V::id);
    });
    return kit::Return(result, found);
}
