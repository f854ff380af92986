// The flood fill of a tile selection. It spreads with position markers: each walk tests every
// marker that stood when it began, newest first; a marker on a cell that passes does the work there,
// leaves new markers left, right and above it and steps one cell down; one that fails goes. Markers
// made in a walk are first tested in the next, and the fill ends inside the step when none is left.
// The set of cells does not depend on the order of the walk; the order of the map's additions, which
// shows in the saved file, does.
//
// The markers are plain records. As engine instances (`obj_editor_fill_tool`) every walk would also
// step over all the markers destroyed earlier in the step, which stay listed until the step's
// destroy list is applied: a fill of a long section then takes seconds. The instance form is kept
// beside it, and the tests hold the two to the same calls in the same order.
#include <string>
#include <vector>

#include "editor/Editor_Fill.h"
#include "editor/Editor_Look.h"
#include "level/Level_Build.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

// A section has no upper size, and a fill holds up to three markers for every cell it changes: an
// unbounded fill of a large empty section could exhaust memory. One fill changes at most this many
// cells (a little over three default sections) and keeps what it did.
constexpr int kMaxCells = 16384;

// What one fill reads once from the cursor and the controller, and its test and work on a cell.
struct Fill {
    bool placing;
    kit::Value map, depth;
    double tx, ty, w, h;
    kit::Value value;  // the placing fill's entry, or the erasing fill's tile to take
    int changed = 0;
    bool capped = false;

    Fill(CInstance* self, CInstance* other, editor::Fill variant)
        : placing(variant == editor::Fill::Place),
          map(kit::Get(self, V::current_map)),
          depth(kit::Get(self, V::tile_depth)),
          tx(kit::Get(self, V::tile_x).Real()),
          ty(kit::Get(self, V::tile_y).Real()),
          w(kit::GetOf(R::obj_editor, V::width).Real() * 16),
          h(kit::GetOf(R::obj_editor, V::height).Real() * 16) {
        if (placing) {
            value = kit::Value(editor::CellKey(self, other, tx, ty).c_str());
        } else {
            const std::string key =
                editor::CellKey(self, other, kit::Get(self, V::x).Real(), kit::Get(self, V::y).Real());
            value = kit::Call(B::ds_map_find_value, self, other, map, kit::Value(key.c_str()));
        }
    }

    // Placing takes a free cell inside the section; erasing a cell holding the start's value, with
    // no bounds (only cells with an entry pass).
    bool Passes(CInstance* s, CInstance* o, const kit::Value& xv, const kit::Value& yv, const kit::Value& key) const {
        const bool present = kit::Cond(kit::Call(B::ds_map_exists, s, o, map, key));
        if (placing) return !present && kit::Gt(xv, -1) && kit::Gt(yv, -1) && kit::Lt(xv, w) && kit::Lt(yv, h);
        return present && kit::Eq(kit::Call(B::ds_map_find_value, s, o, map, key), value);
    }

    // The work on a passing cell, unless the bound is reached: then false, and nothing done.
    bool Work(CInstance* s, CInstance* o, double x, double y, const kit::Value& key) {
        if (changed == kMaxCells) {
            capped = true;
            return false;
        }
        ++changed;
        if (placing) {
            kit::Call(B::tile_add, s, o, R::bg_tiles, tx, ty, 16, 16, x, y, depth);
            kit::Call(B::ds_map_add, s, o, map, key, value);
        } else {
            kit::Call(B::tile_delete, s, o, kit::Call(B::tile_layer_find, s, o, depth, x, y));
            level::DeleteEntry(s, o, map.Int(), key.Text());
        }
        return true;
    }

    // Stopped at the bound: the cells done so far stay, each tile with its entry.
    void End(CInstance* self, CInstance* other) const {
        if (capped) kit::Call(B::audio_play_sound, self, other, R::snd_wrong, 0, 0);
    }
};

}  // namespace

void editor::FloodFill(CInstance* self, CInstance* other, Fill variant) {
    kit::Call(B::audio_play_sound, self, other, R::snd_magic, 0, 0);
    ::Fill fill(self, other, variant);
    struct Marker {
        double x, y;
    };
    // The living markers in the order they were made; a walk visits those of its start, newest first.
    std::vector<Marker> markers{{kit::Get(self, V::x).Real(), kit::Get(self, V::y).Real()}};
    std::vector<char> gone;
    while (!markers.empty() && !fill.capped) {
        const size_t n = markers.size();
        gone.assign(n, 0);
        for (size_t i = n; i-- > 0;) {
            const double x = markers[i].x, y = markers[i].y;
            const kit::Value xv(x), yv(y);
            const kit::Value key(editor::CellKey(self, other, x, y).c_str());
            if (!fill.Passes(self, other, xv, yv, key)) {
                gone[i] = 1;
                continue;
            }
            if (!fill.Work(self, other, x, y, key)) break;
            markers.push_back({x - 16, y});
            markers.push_back({x + 16, y});
            markers.push_back({x, y - 16});
            markers[i].y = y + 16;
        }
        size_t kept = 0;
        for (size_t i = 0; i < markers.size(); ++i)
            if (i >= n || !gone[i]) markers[kept++] = markers[i];
        markers.resize(kept);
    }
    fill.End(self, other);
}

void editor::FloodFillWithMarkers(CInstance* self, CInstance* other, Fill variant) {
    kit::Call(B::audio_play_sound, self, other, R::snd_magic, 0, 0);
    ::Fill fill(self, other, variant);
    kit::Create(self, other, kit::Get(self, V::x).Real(), kit::Get(self, V::y).Real(), R::obj_editor_fill_tool);
    CInstance* s = self;
    CInstance* o = other;
    while (!fill.capped && kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_editor_fill_tool))) {
        // Inside the walk the marker is self and the cursor other.
        kit::With(s, o, R::obj_editor_fill_tool, [&]() -> bool {
            const kit::Value xv = kit::Get(s, V::x), yv = kit::Get(s, V::y);
            const double x = xv.Real(), y = yv.Real();
            const kit::Value key(editor::CellKey(s, o, x, y).c_str());
            if (!fill.Passes(s, o, xv, yv, key)) {
                kit::Call(B::instance_destroy, s, o);
                return true;
            }
            if (!fill.Work(s, o, x, y, key)) return false;
            kit::Create(s, o, x - 16, y, R::obj_editor_fill_tool);
            kit::Create(s, o, x + 16, y, R::obj_editor_fill_tool);
            kit::Create(s, o, x, y - 16, R::obj_editor_fill_tool);
            kit::Set(s, V::y, y + 16);
            return true;
        });
    }
    // No marker outlives the fill.
    if (fill.capped) kit::With(s, o, R::obj_editor_fill_tool, [&] { kit::Call(B::instance_destroy, s, o); });
    fill.End(self, other);
}
