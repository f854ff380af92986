// The quit strip: a warning and one QUIT button that leaves for the main menu. It has no close
// button of its own (Escape or any toolbar command closes it), and leaving saves nothing: what SAVE
// did not write is lost, as the warning says. The level stays in memory for the menu to replace.
#include "level/Level_Build.h"
#include "qvl_resources.h"

// Not the base's Create: the strip's only button is QUIT.
void qvl_Object_obj_ewindow_quit_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::num_options, 0);
    kit::Set(self, V::text, kit::Value("ARE YOU SURE? all unsaved changes will be lost"));
    kit::Set(self, V::image_speed, 0);
    const kit::Value quit = kit::Create(self, other, 349, 39, R::obj_button);
    kit::SetOf(quit.Int(), V::notify, kit::Value("QUIT"));
    kit::SetOf(quit.Int(), V::notifyto, kit::Get(self, V::id));
    kit::SetOf(quit.Int(), V::text, kit::Value("QUIT"));
    kit::SetOf(quit.Int(), V::image, R::spr_editor_top_icons);
    kit::SetOf(quit.Int(), V::frame, 14);
}

void qvl_Object_obj_ewindow_quit_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::note), "QUIT")) return;
    kit::Call(B::audio_play_sound, self, other, R::snd_correct, 0, 0);
    kit::Call(B::room_goto, self, other, R::rm_mainmenu);
}
