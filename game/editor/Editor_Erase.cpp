// Erasing without a selection: the controller's global right button takes everything on the cell
// under the pointer, map by map. Each entry goes first, then its picture (a tile of its layer, or
// the first placeholder of its kind whose cell holds the point), with one sound per entry. A tile
// missing from the room is reported by the tile layer: it shows a file whose maps and room disagree.
#include "editor/Editor_Look.h"
#include "level/Level_Build.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

struct Layer {
    const char* map;
    int depth;    // a tile layer, or 0
    int object;   // a placeholder, when no tile layer
};
constexpr Layer kLayers[5] = {{"TILES", 9, 0},
                              {"TILES_BG", 12, 0},
                              {"OBJECTS", 0, R::obj_editor_object},
                              {"MODIFIERS", 0, R::obj_editor_modifier},
                              {"MARKERS", 0, R::obj_editor_marker}};

}  // namespace

// While a cursor exists (armed or still waiting) the right button is the cursor's.
void qvl_Object_obj_editor_Mouse_51(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value ready = kit::Get(self, V::ready);
    if (!ready.IsNumber() || !kit::Eq(ready, 0)) return;
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_editor_sticky))) return;
    const kit::Value sec = kit::Get(self, V::section_data);
    const double x = kit::Get(self, V::xx).Real(), y = kit::Get(self, V::yy).Real();
    const std::string key = editor::CellKey(self, other, x, y);
    const kit::Value k(key.c_str());
    for (const Layer& layer : kLayers) {
        const kit::Value map = kit::Call(B::ds_map_find_value, self, other, sec, layer.map);
        if (!kit::Cond(kit::Call(B::ds_map_exists, self, other, map, k))) continue;
        level::DeleteEntry(self, other, map.Int(), key.c_str());
        if (layer.depth != 0) {
            kit::Call(B::tile_delete, self, other, kit::Call(B::tile_layer_find, self, other, layer.depth, x, y));
        } else {
            const kit::Value found = kit::Call(B::instance_position, self, other, x, y, layer.object);
            CInstance* s = self;
            CInstance* o = other;
            kit::With(s, o, found.IsNumber() ? found.Int() : kit::kNoone, [&] { kit::Call(B::instance_destroy, s, o); });
        }
        kit::Call(B::audio_play_sound, self, other, R::snd_kick2, 0, 0);
    }
}
