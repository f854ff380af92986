// The title: one of five scenes of the wide title room, the title music and a blinking
// "PRESS ENTER"; Enter leads to the main menu.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_titlescreen_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::alarm, 2, 0);
    kit::Set(self, V::alarm, 20, 1);
    kit::Set(self, V::blink, 0);
    kit::Set(self, V::view_xview, kit::Call(B::irandom, self, other, 4).Real() * 384, 0);
    kit::Call(B::keyboard_unset_map, self, other);
}

void qvl_Object_obj_titlescreen_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_play_sound, self, other, R::snd_titlemusic, 99, 1);
}

void qvl_Object_obj_titlescreen_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::blink, kit::Eq(kit::Get(self, V::blink), 0) ? 1 : 0);
    kit::Set(self, V::alarm, 20, 1);
}

void qvl_Object_obj_titlescreen_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::font));
    kit::Call(B::draw_set_halign, self, other, 1);
    if (kit::Eq(kit::Get(self, V::blink), 1))
        kit::Call(B::draw_text, self, other, kit::Get(self, V::view_xview, 0).Real() + 192, 144, "PRESS ENTER");
    kit::Call(B::draw_set_halign, self, other, 0);
}

// Alt with Enter belongs to the controller (full screen).
void qvl_Object_obj_titlescreen_KeyPress_13(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::keyboard_check, self, other, 18))) return;
    kit::Call(B::audio_play_sound, self, other, R::snd_enterstage, 0, 0);
    kit::Call(B::audio_play_sound, self, other, R::snd_letsgo, 0, 0);
    kit::Call(B::room_goto, self, other, R::rm_mainmenu);
}
