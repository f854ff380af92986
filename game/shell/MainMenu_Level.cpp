// A level row of the main menu: the level's name with a "play" and an "edit" button. Positions
// along x are fixed room coordinates; the row's own x only places its bar.
#include "kit/Kit.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using kit::kWhite;

kit::Value MakeRowButton(CInstance* self, CInstance* other, double x, double y, const char* notify) {
    const kit::Value button = kit::Call(B::instance_create, self, other, x, y, R::obj_button_fixed);
    kit::SetOf(button.Int(), V::sprite_index, R::spr_button_m);
    kit::SetOf(button.Int(), V::notify, kit::Value(notify));
    kit::SetOf(button.Int(), V::notifyto, kit::Get(self, V::id));
    return button;
}

}  // namespace

void qvl_Object_obj_mainmenu_level_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::name, kit::Value("SET THIS TO LEVEL NAME"));
    const double y = kit::Get(self, V::y).Real();
    // The row keeps its buttons' ids: a rebuild destroys every row, and finding each row's buttons
    // among all of them would cost rows x buttons per keystroke.
    kit::Set(self, V::playbutton, MakeRowButton(self, other, 285, y + 3, "PLAY"));
    kit::Set(self, V::editbutton, MakeRowButton(self, other, 329, y + 3, "EDIT"));
}

// The row's two buttons go with it; the menu's header buttons point at the menu and stay.
void qvl_Object_obj_mainmenu_level_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    for (const CompiledVariable* button : {&V::playbutton, &V::editbutton}) {
        const kit::Value id = kit::Get(self, *button);
        if (id.IsNumber()) kit::With(self, other, id.Int(), [&] { kit::Call(B::instance_destroy, self, other); });
    }
}

// "play" or "edit": a level that cannot be read (gone since the list was made, or not a level)
// is refused and the menu stays as it is.
void qvl_Object_obj_mainmenu_level_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value name = kit::Get(self, V::name);
    if (kit::Ne(kit::CallScript(qvl_Script_scr_level_load, self, other, name), 0)) {
        level::DestroyLevelData(self, other);
        kit::SetGlobal(V::leveldata, -1);
        kit::Call(B::audio_play_sound, self, other, R::snd_wrong, 0, 0);
        kit::SetOf(R::obj_mainmenu, V::error, kit::Value("level cannot be read"));
        return;
    }
    kit::Call(B::audio_stop_sound, self, other, R::snd_titlemusic);
    kit::Call(B::audio_play_sound, self, other, R::snd_enterstage, 0, 0);
    kit::SetGlobal(V::levelname, name);
    const kit::Value note = kit::Get(self, V::note);
    if (kit::Eq(note, "PLAY")) {
        kit::Call(B::audio_play_sound, self, other, R::snd_letsgo, 0, 0);
        kit::CallScript(qvl_Script_scr_clearvars, self, other);
        kit::SetGlobal(V::gamemode, 1);
        kit::Call(B::room_goto, self, other, R::rm_template);
    }
    if (kit::Eq(note, "EDIT")) {
        kit::Call(B::audio_play_sound, self, other, R::snd_hoohoo, 0, 0);
        kit::Call(B::room_goto, self, other, R::rm_editor);
    }
}

void qvl_Object_obj_mainmenu_level_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double y = kit::Get(self, V::y).Real();
    kit::Call(B::draw_sprite_ext, self, other, R::spr_editor_top, 0, kit::Get(self, V::x), y, 1, 1, 0, kWhite, 0.7);
    kit::Call(B::draw_sprite_ext, self, other, R::spr_box_level_name, 0, 13, y + 3, 1, 1, 0, kWhite, 0.7);
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::font));
    kit::Call(B::draw_text, self, other, 20, y + 10, kit::Get(self, V::name));
}

// The labels lie over the buttons, which are drawn after the row.
void qvl_Object_obj_mainmenu_level_Draw_73(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double y = kit::Get(self, V::y).Real();
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::font));
    kit::Call(B::draw_text, self, other, 292, y + 10, "play");
    kit::Call(B::draw_text, self, other, 336, y + 10, "edit");
}
