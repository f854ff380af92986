// The pause menu: a picture of the level as it was, held still behind a half-transparent panel with
// three choices (go on, restart the level, leave it). Only the menu and the game controller run
// while it is open.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kWhite = 16777215;
constexpr int kAlignLeft = 0, kAlignCentre = 1;
constexpr int kAlarmEvent = 2;
constexpr double kAlpha = 0.7;

void DeleteBack(CInstance* self, CInstance* other) {
    const kit::Value back = kit::Get(self, V::back);
    if (!kit::Cond(kit::Call(B::background_exists, self, other, back))) return;
    kit::Call(B::background_delete, self, other, back);
    // The index may be given to the next picture made (the controller's at the room change): the
    // menu must not delete that one again at its Room End.
    kit::Set(self, V::back, -1);
}

}  // namespace

void qvl_Object_obj_pausemenu_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Larger than the game picture: only its view-sized corner is ever drawn.
    kit::Set(self, V::back, kit::Call(B::background_create_from_surface, self, other, kit::Get(self, V::application_surface), 0,
                                      0, 640, 480, 0, 0));
    kit::Call(B::instance_deactivate_all, self, other, 1);
    kit::Call(B::instance_activate_object, self, other, R::obj_persistent);
    kit::Call(B::audio_play_sound, self, other, R::snd_pause, 0, 0);
    kit::Set(self, V::menu_choice, 0);
    kit::Set(self, V::menu, kit::Value("Continue"), 0);
    kit::Set(self, V::menu, kit::Value("Restart Level"), 1);
    const bool editor = kit::Eq(kit::GetGlobal(V::gamemode), 0);
    kit::Set(self, V::menu, kit::Value(editor ? "Return to Editor" : "Return to Main Menu"), 2);
}

void qvl_Object_obj_pausemenu_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    const kit::Value back = kit::Get(self, V::back);
    if (kit::Cond(kit::Call(B::background_exists, self, other, back))) {
        kit::Call(B::draw_enable_alphablend, self, other, 0);
        kit::Call(B::draw_background, self, other, back, vx, vy);
        kit::Call(B::draw_enable_alphablend, self, other, 1);
    }
    kit::Call(B::draw_set_halign, self, other, kAlignCentre);
    kit::Call(B::draw_set_alpha, self, other, kAlpha);
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::font));
    kit::Call(B::draw_sprite_ext, self, other, R::spr_pause, 0, vx + 192, vy + 108, 1, 1, 0, kWhite, kAlpha);
    const kit::Value choice = kit::Get(self, V::menu_choice);
    for (int i = 0; i < 3; ++i) {
        // The chosen item in capitals, the others in small letters: the texts keep the case given.
        const kit::Value text = kit::Get(self, V::menu, i);
        kit::Set(self, V::menu, kit::Call(kit::Eq(choice, i) ? B::string_upper : B::string_lower, self, other, text), i);
        kit::Call(B::draw_text, self, other, vx + 192, vy + 88 + 16 * i, kit::Get(self, V::menu, i));
    }
    kit::Call(B::draw_set_halign, self, other, kAlignLeft);
    kit::Call(B::draw_set_alpha, self, other, 1);
}

void qvl_Object_obj_pausemenu_KeyPress_40(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value choice = kit::Get(self, V::menu_choice);
    if (!kit::Lt(choice, 2)) return;
    kit::Set(self, V::menu_choice, choice.Real() + 1);
    kit::Call(B::audio_play_sound, self, other, R::snd_move, 0, 0);
}

void qvl_Object_obj_pausemenu_KeyPress_38(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value choice = kit::Get(self, V::menu_choice);
    if (!kit::Gt(choice, 0)) return;
    kit::Set(self, V::menu_choice, choice.Real() - 1);
    kit::Call(B::audio_play_sound, self, other, R::snd_move, 0, 0);
}

// Enter resumes whatever is chosen; Alt with Enter is the controller's (full screen).
void qvl_Object_obj_pausemenu_KeyPress_13(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::keyboard_check, self, other, 18))) return;
    kit::EventUser(self, other, 0);
    kit::Call(B::keyboard_clear, self, other, 13);
}

// Shift (X in a level) confirms the chosen item.
void qvl_Object_obj_pausemenu_KeyPress_16(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value choice = kit::Get(self, V::menu_choice);
    if (kit::Eq(choice, 0)) {
        kit::EventUser(self, other, 0);
        // The player, running again, must not take the same press for a jump.
        kit::Call(B::keyboard_clear, self, other, 16);
        return;
    }
    // The level controller's music stop; a `with` reaches it while its activation is pending.
    kit::Call(B::instance_activate_object, self, other, R::obj_levelmanager);
    kit::With(self, other, R::obj_levelmanager, [&] { kit::EventPerform(self, other, kAlarmEvent, 1); });
    DeleteBack(self, other);
    kit::Call(B::audio_stop_all, self, other);
    kit::Call(B::audio_play_sound, self, other, R::snd_correct, 0, 0);
    // Neither choice reactivates the others or destroys the menu: the room change discards them.
    if (kit::Eq(choice, 1)) {
        kit::SetGlobal(V::section, kit::Value("MAIN"));
        kit::CallScript(qvl_Script_scr_clearvars, self, other);
        // A restart in a challenge costs no life; with none left the run is over.
        if (kit::Eq(kit::GetGlobal(V::gamemode), 2) && kit::Eq(kit::Get(self, V::lives), 0))
            kit::Call(B::room_goto, self, other, R::rm_gameover);
        else
            kit::Call(B::room_restart, self, other);
    } else if (kit::Eq(choice, 2)) {
        kit::CallScript(qvl_Script_scr_return, self, other);
    }
}

// Resume: everything runs again, also what was held before the menu opened.
void qvl_Object_obj_pausemenu_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::instance_activate_all, self, other);
    DeleteBack(self, other);
    kit::Call(B::audio_play_sound, self, other, R::snd_pause, 0, 0);
    kit::Call(B::instance_destroy, self, other);
}

// A room change while the menu is open (Alt+R) would otherwise leave its picture behind.
void qvl_Object_obj_pausemenu_Other_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    DeleteBack(self, other);
}
