// Lookups in a built section: whether tiles lie in its last column or row (the editor asks before it
// shrinks a section), and the destination modifier that a text names.
#include <algorithm>
#include <cmath>

#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr int kFrontTiles = 9, kBackTiles = 12;

// Whether a tile at either depth covers one of the points (at, 16 i) of a column (or (16 i, at) of a
// row) for the whole numbers i from 0 while i <= last, as a point lookup at each would find: a tile
// covers [x, x + width * xscale) across and likewise down, in single precision. One pass over the
// room's tiles, so a section a million cells long costs what its tiles cost, not what its length
// costs.
bool TileOnLine(bool column, double at, double last) {
    double lastStep = std::floor(last);
    if (kit::Le(lastStep + 1, last)) lastStep += 1;   // the script's comparison has a tolerance
    if (lastStep < 0 || !g_RunRoom) return false;
    const float line = static_cast<float>(at);
    for (const RoomTile& t : g_RunRoom->tiles) {
        if (t.depth != static_cast<float>(kFrontTiles) && t.depth != static_cast<float>(kBackTiles)) continue;
        const float x2 = t.x + static_cast<float>(t.width) * t.xscale;
        const float y2 = t.y + static_cast<float>(t.height) * t.yscale;
        const float across[2] = {std::min(t.x, x2), std::max(t.x, x2)}, down[2] = {std::min(t.y, y2), std::max(t.y, y2)};
        const float* fixed = column ? across : down;   // the line's own coordinate must fall inside
        const float* along = column ? down : across;   // and one of its points along the other
        if (!(line >= fixed[0] && line < fixed[1])) continue;
        const double first = std::max(0.0, std::ceil(static_cast<double>(along[0]) / 16));
        if (first <= lastStep && static_cast<float>(first * 16) < along[1]) return true;
    }
    return false;
}

}  // namespace

// scr_check_tiles_right(w, h): 1 when a tile lies in column w - 1, rows 0 through h (one past the
// section, as the editor has always asked).
RValue& qvl_Script_scr_check_tiles_right(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const double w = level::Arg(argc, args, 0).Real(), h = level::Arg(argc, args, 1).Real();
    return kit::Return(result, kit::Value(TileOnLine(true, (w - 1) * 16, h) ? 1 : 0));
}

// scr_check_tiles_down(w, h): 1 when a tile lies in row h - 1, columns 0 through w.
RValue& qvl_Script_scr_check_tiles_down(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const double w = level::Arg(argc, args, 0).Real(), h = level::Arg(argc, args, 1).Real();
    return kit::Return(result, kit::Value(TileOnLine(false, (h - 1) * 16, w) ? 1 : 0));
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
