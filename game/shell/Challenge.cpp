// The challenge screen: a run plays up to ten of the player's levels in a random order on one stock
// of lives. The screen asks for the number of levels (mode 0), shows each next level (mode 1) and,
// after the last one, scrolls a congratulation up and leaves for the main menu (mode 2). The run's
// counters live in globals, so they outlast the room changes between levels.
#include <algorithm>
#include <cmath>
#include <string>

#include "kit/Kit.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kWhite = 16777215;
constexpr int kAlignLeft = 0, kAlignCentre = 1;
constexpr int kEnter = 13, kAlt = 18;

std::string TextOf(const kit::Value& v) { return v.Text() ? v.Text() : ""; }

std::string String(CInstance* self, CInstance* other, const kit::Value& v) {
    return TextOf(kit::Call(B::string, self, other, v));
}

kit::Value Entry(CInstance* self, CInstance* other, const kit::Value& index) {
    return kit::Call(B::ds_list_find_value, self, other, kit::GetGlobal(V::level_list), index);
}

double ListSize(CInstance* self, CInstance* other) {
    return kit::Call(B::ds_list_size, self, other, kit::GetGlobal(V::level_list)).Real();
}

bool Mode(CInstance* self, int mode) { return kit::Eq(kit::Get(self, V::mode), mode); }

void Text(CInstance* self, CInstance* other, double x, double y, const std::string& text) {
    kit::Call(B::draw_text, self, other, x, y, text.c_str());
}

}  // namespace

void qvl_Object_obj_challenge_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::alarm, 2, 0);
    kit::SetGlobal(V::clear, 0);
    kit::Set(self, V::mode, 0);
    kit::Set(self, V::name, kit::Value(""));
    const kit::Value challenge = kit::GetGlobal(V::challenge);
    if (kit::Gt(challenge, 0)) {
        const kit::Value count = kit::GetGlobal(V::challenge_count);
        if (kit::Ne(challenge, count)) {
            kit::Set(self, V::name, Entry(self, other, count));
            kit::Set(self, V::mode, 1);
            return;
        }
        // The run is complete: the fanfare, then the music after it, under the rising text.
        kit::Set(self, V::alarm, 350, 0);
        kit::Set(self, V::alarm, 2, 1);
        kit::Set(self, V::mode, 2);
        kit::Set(self, V::y, 216);
        std::string text = "CONGRATULATIONS##YOU HAVE COMPLETED THE " + String(self, other, challenge) + " VORLO CHALLENGE##";
        for (int i = 0; kit::Lt(i, challenge); ++i)
            text += "##" + TextOf(kit::Call(B::string_upper, self, other, Entry(self, other, i)));
        kit::Set(self, V::name, kit::Value(text.c_str()));
        return;
    }
    // A new run: the whole list in a new order, of which the run plays the first levels.
    kit::SetGlobal(V::challenge_count, 0);
    kit::SetGlobal(V::challenge, std::min(10.0, ListSize(self, other)));
    kit::Call(B::ds_list_shuffle, self, other, kit::GetGlobal(V::level_list));
}

void qvl_Object_obj_challenge_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_play_sound, self, other, R::snd_bonusmusic, 99, 1);
}

void qvl_Object_obj_challenge_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_play_sound, self, other, R::snd_bossclear, 0, 0);
    kit::Call(B::audio_play_sound, self, other, R::snd_yahoo, 0, 0);
}

void qvl_Object_obj_challenge_Other_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_stop_sound, self, other, R::snd_bonusmusic);
}

// The congratulation rises 15 pixels a second, sixteen times as fast with Enter held, and the main
// menu follows once it is wholly above the view.
void qvl_Object_obj_challenge_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Mode(self, 2)) return;
    const kit::Value y = kit::Get(self, V::y);
    const double height = kit::Call(B::string_height, self, other, kit::Get(self, V::name)).Real();
    if (kit::Lt(y, -16 - height)) {
        kit::Call(B::room_goto, self, other, R::rm_mainmenu);
        return;
    }
    const bool fast = kit::Cond(kit::Call(B::keyboard_check, self, other, kEnter));
    kit::Set(self, V::y, y.Real() - (fast ? 4 : 0.25));
}

void qvl_Object_obj_challenge_KeyPress_39(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value challenge = kit::GetGlobal(V::challenge);
    if (!Mode(self, 0) || !kit::Lt(challenge, ListSize(self, other))) return;
    kit::Call(B::audio_play_sound, self, other, R::snd_move, 0, 0);
    kit::SetGlobal(V::challenge, challenge.Real() + 1);
}

void qvl_Object_obj_challenge_KeyPress_37(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value challenge = kit::GetGlobal(V::challenge);
    if (!Mode(self, 0) || !kit::Gt(challenge, 1)) return;
    kit::Call(B::audio_play_sound, self, other, R::snd_move, 0, 0);
    kit::SetGlobal(V::challenge, challenge.Real() - 1);
}

// Alt with Enter belongs to the controller (full screen).
void qvl_Object_obj_challenge_KeyPress_13(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::keyboard_check, self, other, kAlt))) return;
    if (Mode(self, 0)) {
        kit::Call(B::audio_play_sound, self, other, R::snd_thunder, 0, 0);
        kit::Call(B::instance_create, self, other, 0, 0, R::obj_lightningsheet);
        kit::Set(self, V::mode, 1);
        kit::Set(self, V::name, Entry(self, other, kit::GetGlobal(V::challenge_count)));
        kit::Set(self, V::lives, kit::GetGlobal(V::challenge));
        return;
    }
    if (!Mode(self, 1)) return;
    const kit::Value loaded = kit::CallScript(qvl_Script_scr_level_load, self, other, kit::Get(self, V::name));
    kit::SetGlobal(V::challenge_count, kit::GetGlobal(V::challenge_count).Real() + 1);
    if (kit::Eq(loaded, -1)) {
        // A level that cannot be read (broken, or deleted since the list was made) is not entered:
        // it counts as played and the screen shows the next level, or the end of the run.
        level::DestroyLevelData(self, other);
        kit::SetGlobal(V::leveldata, -1);
        kit::Call(B::audio_play_sound, self, other, R::snd_wrong, 0, 0);
        kit::Call(B::room_restart, self, other);
        return;
    }
    kit::Call(B::audio_play_sound, self, other, R::snd_enterstage, 0, 0);
    kit::Call(B::audio_play_sound, self, other, R::snd_letsgo, 0, 0);
    kit::CallScript(qvl_Script_scr_clearvars, self, other);
    kit::SetGlobal(V::section, kit::Value("MAIN"));
    kit::Call(B::room_goto, self, other, R::rm_template);
}

void qvl_Object_obj_challenge_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::font));
    kit::Call(B::draw_set_halign, self, other, kAlignCentre);
    const kit::Value challenge = kit::GetGlobal(V::challenge);
    const std::string count = String(self, other, challenge);
    if (Mode(self, 0)) {
        Text(self, other, 192, 16, "THE X VORLO CHALLENGE");
        Text(self, other, 192, 48, "SELECT NUMBER OF LEVELS TO PLAY");
        // The arrows stand the number's whole width away from the centre, the left one mirrored.
        const double w = kit::Call(B::string_width, self, other, count.c_str()).Real();
        kit::Call(B::draw_sprite, self, other, R::spr_challenge_arrow, 0, 200 + w, 80);
        kit::Call(B::draw_sprite_ext, self, other, R::spr_challenge_arrow, 0, 184 - w, 80, -1, 1, 0, kWhite, 1);
        Text(self, other, 192, 80, count);
        Text(self, other, 192, 192, "PRESS ENTER TO CONTINUE");
    } else if (Mode(self, 1)) {
        Text(self, other, 192, 16, "THE " + count + " VORLO CHALLENGE");
        const kit::Value next(kit::GetGlobal(V::challenge_count).Real() + 1);
        Text(self, other, 192, 48, "LEVEL " + String(self, other, next) + "/" + count);
        Text(self, other, 192, 80, TextOf(kit::Call(B::string_upper, self, other, kit::Get(self, V::name))));
        Text(self, other, 192, 192, "PRESS ENTER TO CONTINUE");
        // The 24-pixel life icon and the number, centred together.
        kit::Call(B::draw_set_halign, self, other, kAlignLeft);
        const std::string lives = String(self, other, kit::Get(self, V::lives));
        const double half = std::floor((kit::Call(B::string_width, self, other, lives.c_str()).Real() + 24) / 2);
        kit::Call(B::draw_sprite, self, other, R::spr_vorlohud, 0, 192 - half, 112);
        Text(self, other, 192 - half + 24, 112, lives);
    } else if (Mode(self, 2)) {
        kit::Call(B::draw_text, self, other, 192, kit::Get(self, V::y), kit::Get(self, V::name));
    }
    kit::Call(B::draw_set_halign, self, other, kAlignLeft);
}
