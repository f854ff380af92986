// The main menu: one row per level file, filtered by the text typed into the field, scrolled with
// the arrows, the wheel or the pointer at the view's edges; the header's two buttons ("new level"
// and "challenges", or "cancel" and "create" while a new level's name is typed). The menu is also
// the mouse cursor: buttons find it as an obj_cursorparent.
#include <string>

#include "kit/Kit.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kCtrl = 17, kUp = 38, kDown = 40;
constexpr int kWhite = 0xFFFFFF;
constexpr double kViewEdge = 8;

kit::Value Field(CInstance* self) { return kit::GetOf(kit::Get(self, V::readkeys).Int(), V::words); }
void SetField(CInstance* self, const char* text) { kit::SetOf(kit::Get(self, V::readkeys).Int(), V::words, kit::Value(text)); }

void MakeHeaderButton(CInstance* self, CInstance* other, double x, const char* notify) {
    const int button = kit::Call(B::instance_create, self, other, x, 7, R::obj_button_fixed).Int();
    kit::SetOf(button, V::sprite_index, R::spr_button_l);
    kit::SetOf(button, V::notify, kit::Value(notify));
    kit::SetOf(button, V::notifyto, kit::Get(self, V::id));
}

void Refuse(CInstance* self, CInstance* other, const char* why) {
    kit::Call(B::audio_play_sound, self, other, R::snd_wrong, 0, 0);
    kit::Set(self, V::error, kit::Value(why));
}

// The refusal in the field, between the header's buttons: a reason too long for one line (why the
// level could not be built) wraps onto a second one above the first row.
void DrawError(CInstance* self, CInstance* other, const kit::Value& error) {
    constexpr double kFieldWidth = 188;
    if (kit::Call(B::string_width, self, other, error).Real() <= kFieldWidth)
        kit::Call(B::draw_text, self, other, 192, 14, error);
    else
        kit::Call(B::draw_text_ext, self, other, 192, 10, error, 10, kFieldWidth);
}

}  // namespace

void qvl_Object_obj_mainmenu_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::mode, 0);
    // A level that was left because it could not be built says why here, once.
    const kit::Value left = kit::GetGlobal(V::levelerror);
    kit::Set(self, V::error, left.IsString() ? left : kit::Value(""));
    kit::SetGlobal(V::levelerror, kit::Value(""));
    // Coming from the title the music goes on; after a level it starts again.
    if (!kit::Cond(kit::Call(B::audio_is_playing, self, other, R::snd_titlemusic))) kit::Set(self, V::alarm, 2, 0);
    // Map indices are reused: a stale one could later name a map someone else owns.
    level::DestroyLevelData(self, other);
    kit::SetGlobal(V::leveldata, -1);
    level::DestroyLevelList(self, other);
    kit::SetGlobal(V::level_list, kit::CallScript(qvl_Script_scr_level_get_levels, self, other));
    MakeHeaderButton(self, other, 13, "NEW");
    MakeHeaderButton(self, other, 288, "CHALLENGE");
    const kit::Value reader = kit::Call(B::instance_create, self, other, 0, 0, R::obj_keyreader);
    kit::Set(self, V::readkeys, reader);
    kit::SetOf(reader.Int(), V::notifyto, kit::Get(self, V::id));
    kit::EventUser(self, other, 1);
    kit::SetGlobal(V::section, kit::Value("MAIN"));
    kit::SetGlobal(V::challenge, 0);
    kit::SetGlobal(V::rememberview, 0, 0);
    kit::SetGlobal(V::rememberview, 0, 1);
}

void qvl_Object_obj_mainmenu_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_play_sound, self, other, R::snd_titlemusic, 99, 1);
}

// The cursor follows the mouse; the page scrolls up to its top, and down only while a row still
// reaches into the view's bottom strip, so the last row rises to just above it.
void qvl_Object_obj_mainmenu_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::x, kit::Get(self, V::mouse_x));
    kit::Set(self, V::y, kit::Get(self, V::mouse_y));
    const double mvmnt = kit::Cond(kit::Call(B::keyboard_check, self, other, kCtrl)) ? 15 : 5;
    kit::Set(self, V::mvmnt, mvmnt);
    const kit::Value y = kit::Get(self, V::y);
    const double vh = kit::Get(self, V::view_hview, 0).Real();
    double vy = kit::Get(self, V::view_yview, 0).Real();
    const bool wheelUp = kit::Cond(kit::Call(B::mouse_wheel_up, self, other));
    if (kit::Cond(kit::Call(B::keyboard_check, self, other, kUp)) || (kit::Gt(y, vy - kViewEdge) && kit::Lt(y, vy + kViewEdge)) ||
        wheelUp)
        vy -= mvmnt + (wheelUp ? 10 : 0);
    const bool wheelDown = kit::Cond(kit::Call(B::mouse_wheel_down, self, other));
    if (kit::Cond(kit::Call(B::keyboard_check, self, other, kDown)) ||
        (kit::Gt(y, vy + vh - kViewEdge) && kit::Lt(y, vy + vh + kViewEdge)) || wheelDown) {
        const kit::Value row =
            kit::Call(B::collision_rectangle, self, other, 192, vy + 192, 192, vy + vh, R::obj_mainmenu_level, 0, 0);
        if (kit::Ne(row, kit::kNoone)) vy += mvmnt + (wheelDown ? 10 : 0);
    }
    if (kit::Lt(vy, 0)) vy = 0;
    kit::Set(self, V::view_yview, vy, 0);
}

// A header button was released: "NEW" is "new level" or "cancel", "CHALLENGE" is "challenges" or
// "create", by the mode.
void qvl_Object_obj_mainmenu_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value note = kit::Get(self, V::note);
    if (kit::Eq(note, "NEW")) {
        kit::Call(B::audio_play_sound, self, other, R::snd_correct, 0, 0);
        if (kit::Eq(kit::Get(self, V::mode), 0)) {
            // Rebuilt unfiltered while still browsing: in the naming mode the rows stay as they are.
            if (kit::Ne(Field(self), "")) {
                SetField(self, "");
                kit::EventUser(self, other, 1);
            }
            kit::Set(self, V::mode, 1);
        } else {
            kit::Set(self, V::mode, 0);
            SetField(self, "");
        }
    }
    if (kit::Eq(note, "CHALLENGE")) {
        if (kit::Eq(kit::Get(self, V::mode), 0)) {
            if (kit::Cond(kit::Call(B::ds_list_empty, self, other, kit::GetGlobal(V::level_list)))) {
                Refuse(self, other, "not enough levels");
                SetField(self, "");
            } else {
                kit::Call(B::audio_stop_sound, self, other, R::snd_titlemusic);
                kit::Call(B::audio_play_sound, self, other, R::snd_enterstage, 0, 0);
                kit::SetGlobal(V::gamemode, 2);
                kit::Call(B::room_goto, self, other, R::rm_challenge);
            }
            return;
        }
        const kit::Value field = Field(self);
        if (kit::Eq(field, "")) {
            Refuse(self, other, "level must have a name");
            return;
        }
        // The file library matches the name without regard to case.
        const std::string file = std::string("Level/") + field.Text() + ".json";
        if (kit::Cond(kit::CallScript(qvl_Script_FS_file_exists, self, other, file.c_str()))) {
            Refuse(self, other, "level already exists");
            SetField(self, "");
            return;
        }
        kit::Call(B::audio_stop_sound, self, other, R::snd_titlemusic);
        kit::Call(B::audio_play_sound, self, other, R::snd_enterstage, 0, 0);
        kit::SetGlobal(V::levelname, field);
        // The file is written at the editor's first save.
        kit::CallScript(qvl_Script_scr_level_new, self, other);
        kit::Call(B::room_goto, self, other, R::rm_editor);
    }
}

// Rebuilds the rows from the level list and the field's text (a name shows when it holds the
// text); the list keeps its order, skipped names leave no gap.
void qvl_Object_obj_mainmenu_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::mode), 1)) return;
    kit::With(self, other, R::obj_mainmenu_level, [&] { kit::Call(B::instance_destroy, self, other); });
    const kit::Value list = kit::GetGlobal(V::level_list);
    const kit::Value field = Field(self);
    const bool all = kit::Eq(field, "");
    const int count = kit::Call(B::ds_list_size, self, other, list).Int();
    int skipped = 0;
    for (int i = 0; i < count; ++i) {
        const kit::Value name =
            kit::Call(B::string_upper, self, other, kit::Call(B::ds_list_find_value, self, other, list, i));
        if (all || kit::Ne(kit::Call(B::string_pos, self, other, field, name), 0)) {
            const int row = kit::Call(B::instance_create, self, other, 10, 36 + 32 * (i - skipped), R::obj_mainmenu_level).Int();
            kit::SetOf(row, V::name, name);
        } else {
            ++skipped;
        }
    }
}

// The field's text changed: back to the top of the page, then the rows again.
void qvl_Object_obj_mainmenu_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::view_yview, 0, 0);
    kit::EventUser(self, other, 1);
}

void qvl_Object_obj_mainmenu_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_sprite_ext, self, other, R::spr_editor_top, 0, 10, 4, 1, 1, 0, kWhite, 0.7);
    kit::Call(B::draw_sprite_ext, self, other, R::spr_box_level_filter, 0, 98, 7, 1, 1, 0, kWhite, 0.7);
}

// Over the rows and buttons: the header's labels, the field (its text, else a refusal while its
// sound plays, else the placeholder), and the cursor on top.
void qvl_Object_obj_mainmenu_Draw_73(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::font));
    const bool naming = !kit::Eq(kit::Get(self, V::mode), 0);
    if (!naming) {
        kit::Call(B::draw_text, self, other, 23, 14, "new level");
        kit::Call(B::draw_text, self, other, 295, 14, "challenges");
    } else {
        kit::Call(B::draw_text, self, other, 36, 14, "cancel");
        kit::Call(B::draw_text, self, other, 308, 14, "create");
    }
    kit::Call(B::draw_set_halign, self, other, 1);
    const kit::Value field = Field(self);
    if (kit::Call(B::string_length, self, other, field).Real() > 0)
        kit::Call(B::draw_text, self, other, 192, 14, field);
    else if (kit::Cond(kit::Call(B::audio_is_playing, self, other, R::snd_wrong)))
        DrawError(self, other, kit::Get(self, V::error));
    else
        kit::Call(B::draw_text, self, other, 192, 14, naming ? "type a level name" : "type to search");
    kit::Call(B::draw_set_halign, self, other, 0);
    kit::Call(B::draw_sprite, self, other, R::spr_cursor, 0, kit::Get(self, V::x), kit::Get(self, V::y));
}
