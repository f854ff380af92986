// The settings panel: the section's five on/off options, one row each with an icon, a label and a
// toggle. A click writes the flipped option into the section's map at once; the panel stays open
// until CLOSE.
#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

using kit::kWhite;

struct Row {
    const char* key;      // in the section's map
    const char* notify;   // the toggle's word
    const char* label;
    int sprite;           // the icon's sprite, or -1 for a part of the tile sheet at (left, top)
    int left, top;
};
const Row kRows[5] = {
    {"KEEP_POWERUP", "KEEP", "keep powerups when damaged", R::spr_mushroom, 0, 0},
    {"DAREDEVIL", "DAREDEVIL", "daredevil mode", R::spr_skullraft, 0, 0},
    {"RAIN", "RAIN", "rain storm", -1, 224, 496},
    {"SNOW", "SNOW", "snow", -1, 576, 432},
    {"CLASSIC_SCROLL", "CLASSIC", "classic scrolling", -1, 784, 96},
};

double RowY(int r) { return 63 + 24 * r; }

}  // namespace

// The options are read from the map once; from then on the panel's copy and the map change together.
void qvl_Object_obj_ewindow_settings_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::image_index, 4);
    const kit::Value section = kit::GetOf(R::obj_editor, V::section_data);
    for (int r = 0; r < 5; ++r)
        kit::Set(self, V::option, kit::Call(B::ds_map_find_value, self, other, section, kRows[r].key), r);
    const kit::Value me = kit::Get(self, V::id);
    for (int r = 0; r < 5; ++r) {
        const kit::Value t = kit::Create(self, other, 329, RowY(r), R::obj_button_toggle);
        kit::SetOf(t.Int(), V::notify, kit::Value(kRows[r].notify));
        kit::SetOf(t.Int(), V::notifyto, me);
        kit::SetOf(t.Int(), V::toggle, kit::Get(self, V::option, r));
    }
}

// The base hears every click and closes on CLOSE. A flip turns the number 0 into 1 and anything else
// (1, a stray value, a key the file never had) into 0.
void qvl_Object_obj_ewindow_settings_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    const kit::Value note = kit::Get(self, V::note);
    for (int r = 0; r < 5; ++r) {
        if (!kit::Eq(note, kRows[r].notify)) continue;
        const kit::Value was = kit::Get(self, V::option, r);
        const int now = was.IsNumber() && kit::Eq(was, 0) ? 1 : 0;
        kit::Set(self, V::option, now, r);
        kit::Call(B::ds_map_replace, self, other, kit::GetOf(R::obj_editor, V::section_data), kRows[r].key, now);
        break;
    }
}

// The rows under the window's frame; the labels take the font the base set and the colour and
// alignment that are current.
void qvl_Object_obj_ewindow_settings_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    for (int r = 0; r < 5; ++r) {
        const Row& row = kRows[r];
        const double y = vy + RowY(r);
        kit::Call(B::draw_sprite_ext, self, other, R::spr_button, 0, vx + 13, y, 1, 1, 0, kWhite, 0.7);
        if (row.sprite >= 0)
            kit::Call(B::draw_sprite, self, other, row.sprite, 0, vx + 16, y + 3);
        else
            kit::Call(B::draw_background_part, self, other, R::bg_tiles, row.left, row.top, 16, 16, vx + 16, y + 3);
        kit::Call(B::draw_sprite_ext, self, other, R::spr_editor_option, 0, vx + 37, y, 1, 1, 0, kWhite, 0.7);
        kit::Call(B::draw_text, self, other, vx + 44, y + 7, kit::Value(row.label));
    }
}
