// The flood fill of a tile selection. It spreads with position markers (`obj_editor_fill_tool`): each
// walk over the markers tests every marker that stood when it began; a marker on a cell that passes
// does the work there, leaves new markers left, right and above it and steps one cell down; one that
// fails goes. Markers made in a walk are first tested in the next, and the fill ends inside the step
// when none is left. The set of cells does not depend on the order of the walk; the order of the
// map's additions, which shows in the saved file, follows the `with` (newest marker first).
#include <string>

#include "editor/Editor_Fill.h"
#include "editor/Editor_Look.h"
#include "level/Level_Build.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

// A section has no upper size, and every marker is a whole instance that lives until the step's
// destroy list is applied: an unbounded fill of a large empty section could exhaust memory. One fill
// changes at most this many cells (a little over three default sections) and keeps what it did.
constexpr int kMaxCells = 16384;

}  // namespace

void editor::FloodFill(CInstance* self, CInstance* other, Fill variant) {
    kit::Call(B::audio_play_sound, self, other, R::snd_magic, 0, 0);
    const kit::Value map = kit::Get(self, V::current_map);
    const kit::Value depth = kit::Get(self, V::tile_depth);
    const double tx = kit::Get(self, V::tile_x).Real(), ty = kit::Get(self, V::tile_y).Real();
    const double w = kit::GetOf(R::obj_editor, V::width).Real() * 16;
    const double h = kit::GetOf(R::obj_editor, V::height).Real() * 16;
    const bool placing = variant == Fill::Place;

    kit::Value value;  // the placing fill's entry, or the erasing fill's tile to take
    if (placing) {
        value = kit::Value(editor::CellKey(self, other, tx, ty).c_str());
    } else {
        const std::string key =
            editor::CellKey(self, other, kit::Get(self, V::x).Real(), kit::Get(self, V::y).Real());
        value = kit::Call(B::ds_map_find_value, self, other, map, kit::Value(key.c_str()));
    }

    level::Create(self, other, kit::Get(self, V::x).Real(), kit::Get(self, V::y).Real(), R::obj_editor_fill_tool);
    int changed = 0;
    bool capped = false;
    CInstance* s = self;
    CInstance* o = other;
    while (!capped && kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_editor_fill_tool))) {
        // Inside the walk the marker is self and the cursor other.
        kit::With(s, o, R::obj_editor_fill_tool, [&]() -> bool {
            const kit::Value xv = kit::Get(s, V::x), yv = kit::Get(s, V::y);
            const double x = xv.Real(), y = yv.Real();
            const std::string key = editor::CellKey(s, o, x, y);
            const kit::Value k(key.c_str());
            const bool present = kit::Cond(kit::Call(B::ds_map_exists, s, o, map, k));
            bool pass;
            if (placing)
                pass = !present && kit::Gt(xv, -1) && kit::Gt(yv, -1) && kit::Lt(xv, w) && kit::Lt(yv, h);
            else
                pass = present && kit::Eq(kit::Call(B::ds_map_find_value, s, o, map, k), value);
            if (!pass) {
                kit::Call(B::instance_destroy, s, o);
                return true;
            }
            if (changed == kMaxCells) {
                capped = true;
                return false;
            }
            ++changed;
            if (placing) {
                kit::Call(B::tile_add, s, o, R::bg_tiles, tx, ty, 16, 16, x, y, depth);
                kit::Call(B::ds_map_add, s, o, map, k, value);
            } else {
                kit::Call(B::tile_delete, s, o, kit::Call(B::tile_layer_find, s, o, depth, x, y));
                kit::Call(B::ds_map_delete, s, o, map, k);
            }
            level::Create(s, o, x - 16, y, R::obj_editor_fill_tool);
            level::Create(s, o, x + 16, y, R::obj_editor_fill_tool);
            level::Create(s, o, x, y - 16, R::obj_editor_fill_tool);
            kit::Set(s, V::y, y + 16);
            return true;
        });
    }
    if (!capped) return;
    // Stopped at the bound: the cells done so far stay, each tile with its entry; no marker outlives
    // the fill.
    kit::With(s, o, R::obj_editor_fill_tool, [&] { kit::Call(B::instance_destroy, s, o); });
    kit::Call(B::audio_play_sound, self, other, R::snd_wrong, 0, 0);
}
