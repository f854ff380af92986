// Lookups in a built section: whether tiles lie in its last column or row (the editor asks before it
// shrinks a section), and the destination modifier that a text names.
#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr int kFrontTiles = 9, kBackTiles = 12;

bool TileAt(CInstance* self, CInstance* other, double x, double y) {
    for (int depth : {kFrontTiles, kBackTiles})
        if (kit::Ne(kit::Call(B::tile_layer_find, self, other, depth, x, y), -1)) return true;
    return false;
}

}  // namespace

// scr_check_tiles_right(w, h): 1 when a tile lies in column w - 1, rows 0 through h (one past the
// section, as the editor has always asked).
RValue& qvl_Script_scr_check_tiles_right(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const double w = level::Arg(argc, args, 0).Real(), h = level::Arg(argc, args, 1).Real();
    for (double i = 0; kit::Le(i, h); i += 1)
        if (TileAt(self, other, (w - 1) * 16, i * 16)) return kit::Return(result, kit::Value(1));
    return kit::Return(result, kit::Value(0));
}

// scr_check_tiles_down(w, h): 1 when a tile lies in row h - 1, columns 0 through w.
RValue& qvl_Script_scr_check_tiles_down(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const double w = level::Arg(argc, args, 0).Real(), h = level::Arg(argc, args, 1).Real();
    for (double i = 0; kit::Le(i, w); i += 1)
        if (TileAt(self, other, i * 16, (h - 1) * 16)) return kit::Return(result, kit::Value(1));
    return kit::Return(result, kit::Value(0));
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
