// The placement cursor: the selection a palette or panel hands over (an object, a modifier, a marker,
// or a block of the tile sheet). It stands on the cell the controller found under the pointer and
// previews what a click would put there; once the click that chose it is released it places with the
// left button and erases its own kind with the right. A choice only ever makes a cursor; the
// controller's `ready` says whether the pointer may act on the level at all.
#include "editor/Editor_Fill.h"
#include "editor/Editor_Look.h"
#include "level/Level_Build.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kLeft = 1, kRight = 2, kShift = 16;
constexpr int kObjects = 0, kModifiers = 1, kMarkers = 2, kTiles = 3;

// "Is n" as the cursor's tests mean it: a value that is not a number never is.
bool Is(const kit::Value& v, double n) { return v.IsNumber() && kit::Eq(v, n); }

// Read through the object: with no controller the value is undefined, which is no number.
kit::Value Controller(const CompiledVariable& v) { return kit::GetOf(R::obj_editor, v); }

bool Button(CInstance* self, CInstance* other, int button) {
    return kit::Cond(kit::Call(B::mouse_check_button, self, other, button));
}
bool Has(CInstance* self, CInstance* other, const kit::Value& map, const std::string& key) {
    return kit::Cond(kit::Call(B::ds_map_exists, self, other, map, kit::Value(key.c_str())));
}

struct Kind {
    int object;
    CompiledScriptFn look;
};
// The placeholder and look script of modes 0 to 2; null for a tile selection (or anything else).
const Kind* KindOf(const kit::Value& mode) {
    static const Kind kinds[3] = {{R::obj_editor_object, qvl_Script_scr_gen_object_editor},
                                  {R::obj_editor_modifier, qvl_Script_scr_gen_modifier_editor},
                                  {R::obj_editor_marker, qvl_Script_scr_gen_marker_editor}};
    for (int m : {kObjects, kModifiers, kMarkers})
        if (Is(mode, m)) return &kinds[m];
    return nullptr;
}

// Both buttons act only with the cursor armed and the pointer free to act on the level.
bool MayAct(CInstance* self) { return Is(kit::Get(self, V::ready), 0) && Is(Controller(V::ready), 0); }

// The block of the selection, column by column and top to bottom. Its top-left cell has passed the
// guard; every other cell is filled only when it is free and inside the section, so a stamp never
// overwrites and never reaches past the right or bottom edge.
void Stamp(CInstance* self, CInstance* other) {
    const double x = kit::Get(self, V::x).Real(), y = kit::Get(self, V::y).Real();
    const double tx = kit::Get(self, V::tile_x).Real(), ty = kit::Get(self, V::tile_y).Real();
    const kit::Value columns = kit::Get(self, V::mtt_x), rows = kit::Get(self, V::mtt_y);
    const kit::Value map = kit::Get(self, V::current_map), depth = kit::Get(self, V::tile_depth);
    const double w = Controller(V::width).Real() * 16, h = Controller(V::height).Real() * 16;
    for (int i = 0; kit::Lt(i, columns); ++i) {
        for (int j = 0; kit::Lt(j, rows); ++j) {
            const double cx = x + 16 * i, cy = y + 16 * j;
            const std::string key = editor::CellKey(self, other, cx, cy);
            if (Has(self, other, map, key) || !(cx < w) || !(cy < h)) continue;
            const double sx = tx + 16 * i, sy = ty + 16 * j;
            kit::Call(B::tile_add, self, other, R::bg_tiles, sx, sy, 16, 16, cx, cy, depth);
            kit::Call(B::ds_map_add, self, other, map, kit::Value(key.c_str()),
                      kit::Value(editor::CellKey(self, other, sx, sy).c_str()));
        }
    }
}

// The first placeholder of the kind whose cell holds the point goes, inside a `with`.
void DestroyAt(CInstance* self, CInstance* other, int object, double x, double y) {
    const kit::Value found = kit::Call(B::instance_position, self, other, x, y, object);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, found.IsNumber() ? found.Int() : kit::kNoone, [&] { kit::Call(B::instance_destroy, s, o); });
}

}  // namespace

void qvl_Object_obj_editor_sticky_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::mode, 0);
    kit::Set(self, V::tile_x, 0);
    kit::Set(self, V::tile_y, 0);
    kit::Set(self, V::tile_depth, 9);
    kit::Set(self, V::mtt_x, 1);
    kit::Set(self, V::mtt_y, 1);
    kit::Set(self, V::o_name, kit::Value(""));
    kit::Set(self, V::x_offset, 0);
    kit::Set(self, V::y_offset, 0);
    kit::Set(self, V::x_direct, 1);
    kit::Set(self, V::y_direct, 1);
    kit::Set(self, V::a_l, 0);
    kit::Set(self, V::current_map, kit::kNoone);
    // Waiting for the release of the click that made the choice.
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::alarm, 5, 0);
    kit::Set(self, V::image_speed, 0);
}

// The wait: once five steps have passed, the first step with the left button up arms the cursor for
// good; a long press that made the choice never places.
void qvl_Object_obj_editor_sticky_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Button(self, other, kLeft))
        kit::Set(self, V::alarm, 1, 0);
    else
        kit::Set(self, V::ready, 0);
}

// The controller's cell, which may lie outside the section; placing refuses such cells, the preview
// still shows there. Without a controller the cursor stays where it is.
void qvl_Object_obj_editor_sticky_Step_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    const kit::Value xx = Controller(V::xx), yy = Controller(V::yy);
    if (!xx.IsNumber() || !yy.IsNumber()) return;
    kit::Set(self, V::x, xx);
    kit::Set(self, V::y, yy);
}

// The preview, also while waiting: hidden over the strip, under a window and while erasing. A tile
// block shows whole from the sheet, even where it sticks out of the section; a look as its
// placeholder would show it.
void qvl_Object_obj_editor_sticky_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(Controller(V::ready), 0) || Button(self, other, kRight)) return;
    if (Is(kit::Get(self, V::mode), kTiles)) {
        kit::Call(B::draw_background_part, self, other, R::bg_tiles, kit::Get(self, V::tile_x), kit::Get(self, V::tile_y),
                  kit::Get(self, V::mtt_x).Real() * 16, kit::Get(self, V::mtt_y).Real() * 16, kit::Get(self, V::x),
                  kit::Get(self, V::y));
        return;
    }
    editor::DrawLook(self, other, false);
}

// Placing, every step the left button is held: the cell of the previous step (the end step moves the
// cursor after this), when it is free in the selection's map and inside the section.
void qvl_Object_obj_editor_sticky_Mouse_50(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!MayAct(self)) return;
    const kit::Value xv = kit::Get(self, V::x), yv = kit::Get(self, V::y);
    const double x = xv.Real(), y = yv.Real();
    const kit::Value map = kit::Get(self, V::current_map);
    const std::string key = editor::CellKey(self, other, x, y);
    if (Has(self, other, map, key)) return;
    if (!kit::Gt(xv, -1) || !kit::Gt(yv, -1)) return;
    if (!kit::Lt(xv, Controller(V::width).Real() * 16) || !kit::Lt(yv, Controller(V::height).Real() * 16)) return;
    kit::Call(B::audio_play_sound, self, other, R::snd_kick, 0, 0);
    const kit::Value mode = kit::Get(self, V::mode);
    if (const Kind* kind = KindOf(mode)) {
        // The placeholder and its look before the entry.
        const kit::Value name = kit::Get(self, V::o_name);
        const kit::Value id = kit::Create(self, other, x, y, kind->object);
        kit::CallScript(kind->look, self, other, id, name);
        kit::Call(B::ds_map_add, self, other, map, kit::Value(key.c_str()), name);
        return;
    }
    if (kit::Cond(kit::Call(B::keyboard_check, self, other, kShift))) {
        editor::FloodFill(self, other, editor::Fill::Place);
        return;
    }
    Stamp(self, other);
}

// Erasing the selection's kind at the cell, every step the right button alone is held: the picture
// first, then the entry. There is no bounds test: only a cell with an entry is erased.
void qvl_Object_obj_editor_sticky_Mouse_51(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!MayAct(self) || Button(self, other, kLeft)) return;
    const double x = kit::Get(self, V::x).Real(), y = kit::Get(self, V::y).Real();
    const kit::Value map = kit::Get(self, V::current_map);
    const std::string key = editor::CellKey(self, other, x, y);
    if (!Has(self, other, map, key)) return;
    kit::Call(B::audio_play_sound, self, other, R::snd_kick2, 0, 0);
    if (const Kind* kind = KindOf(kit::Get(self, V::mode))) {
        DestroyAt(self, other, kind->object, x, y);
    } else if (kit::Cond(kit::Call(B::keyboard_check, self, other, kShift))) {
        // The fill deletes the cursor's own entry with the rest.
        editor::FloodFill(self, other, editor::Fill::Erase);
        return;
    } else {
        const kit::Value tile = kit::Call(B::tile_layer_find, self, other, kit::Get(self, V::tile_depth), x, y);
        kit::Call(B::tile_delete, self, other, tile);
    }
    level::DeleteEntry(self, other, map.Int(), key.c_str());
}
