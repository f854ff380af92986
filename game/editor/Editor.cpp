// The editor controller: the room's one instance of obj_editor. It holds the section being edited,
// follows the pointer (its x, y are view coordinates, so the buttons it touches are tested on the
// screen), tells the rest of the editor whether the pointer may act on the level (`ready`), scrolls
// and clamps the view, keeps the background's parallax and starts and stops the section music.
#include <cmath>
#include <string>

#include "editor/Editor_Resize.h"
#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr int kNoMusic = 44;
constexpr int kShift = 16, kCtrl = 17, kSpace = 32;
constexpr int kLeftKey = 37, kUpKey = 38, kRightKey = 39, kDownKey = 40;
constexpr int kMiddle = 3;
// The view may show this much beyond the section on either side.
constexpr double kMarginX = 160, kMarginY = 120;

bool Held(CInstance* self, CInstance* other, int key) { return kit::Cond(kit::Call(B::keyboard_check, self, other, key)); }
void Say(CInstance* self, CInstance* other, const std::string& line) {
    kit::Call(B::show_debug_message, self, other, kit::Value(line.c_str()));
}

bool LevelIsAMap(CInstance* self, CInstance* other) {
    const kit::Value data = kit::GetGlobal(V::leveldata);
    return data.IsNumber() && kit::Cond(kit::Call(B::ds_exists, self, other, data, 1));
}

// The map of the section to edit. A name that names no section (a deleted section, a hand-made
// level, a number standing where a map belongs) would have every later step read or write some
// other map, so the editor falls back to "MAIN", and makes a "MAIN" (or a whole new level) when
// even that is missing; every repair says so on the console.
int SectionToEdit(CInstance* self, CInstance* other) {
    const kit::Value name = kit::GetGlobal(V::section);
    int sec = level::SectionMap(name.IsString() ? name.Text() : nullptr);
    if (sec >= 0) return sec;
    // `string` stops the game on a value never set: only numbers and texts are written out.
    const kit::Value shown = name.IsString() || name.IsNumber() ? kit::Call(B::string, self, other, name) : kit::Value("?");
    Say(self, other, std::string("Editor: the level has no section \"") + (shown.Text() ? shown.Text() : "") +
                         "\"; editing MAIN");
    kit::SetGlobal(V::section, kit::Value("MAIN"));
    sec = level::SectionMap("MAIN");
    if (sec >= 0) return sec;
    if (LevelIsAMap(self, other)) {
        // A "MAIN" that is not a section map: dropped from the level and made anew. A list the level
        // owns there is destroyed with it; a number never is, as it may be the index of a map that
        // belongs to someone else.
        level::DestroyNested(self, other, kit::GetGlobal(V::leveldata).Int(), "MAIN");
        kit::Call(B::ds_map_delete, self, other, kit::GetGlobal(V::leveldata), "MAIN");
        kit::CallScript(qvl_Script_scr_level_add_section, self, other, "MAIN");
        Say(self, other, "Editor: the level had no section MAIN; a new one was added");
    } else {
        kit::CallScript(qvl_Script_scr_level_new, self, other);
        Say(self, other, "Editor: there was no level to edit; a new one was made");
    }
    return level::SectionMap("MAIN");
}

void CreateToolbar(CInstance* self, CInstance* other);

}  // namespace

void qvl_Object_obj_editor_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::music, 0);
    kit::Set(self, V::section_data, SectionToEdit(self, other));
    kit::EventUser(self, other, 2);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::grid, 1);
    kit::Set(self, V::delay, 0);
    kit::Set(self, V::xx, 0);
    kit::Set(self, V::yy, 0);
    // The tile palette's remembered scroll position.
    kit::Set(self, V::t_x, 0);
    kit::Set(self, V::t_y, 0);
    // Where the last test play's view stood (0, 0 otherwise); the first end step clamps it.
    kit::Set(self, V::view_xview, kit::GetGlobal(V::rememberview, 0), 0);
    kit::Set(self, V::view_yview, kit::GetGlobal(V::rememberview, 1), 0);
    kit::SetGlobal(V::rememberview, 0, 0);
    kit::SetGlobal(V::rememberview, 0, 1);
    kit::Set(self, V::text, kit::Value(""));
    CreateToolbar(self, other);
}

// The section music, in the room's first step; 44 is no music.
void qvl_Object_obj_editor_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value music = kit::Get(self, V::music);
    if (kit::Ne(music, kNoMusic)) kit::Call(B::audio_play_sound, self, other, music, 99, 1);
}

// Every way out of the room (a test play, quitting, a section switch by restart) stops the music.
void qvl_Object_obj_editor_Other_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_stop_sound, self, other, kit::Get(self, V::music));
}

void qvl_Object_obj_editor_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // The view as it stood before this step's scrolling: the cell and the parallax use it.
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    const double x = kit::Get(self, V::mouse_x).Real() - vx, y = kit::Get(self, V::mouse_y).Real() - vy;
    kit::Set(self, V::x, x);
    kit::Set(self, V::y, y);
    kit::Set(self, V::xx, std::floor((vx + x) / 16) * 16);
    kit::Set(self, V::yy, std::floor((vy + y) / 16) * 16);

    kit::Set(self, V::background_x, vx / 2, 0);
    const double wv = kit::Get(self, V::view_wview, 0).Real(), hv = kit::Get(self, V::view_hview, 0).Real();
    const double h = kit::Get(self, V::height).Real() * 16, b = kit::Get(self, V::background_height, 0).Real();
    // A background taller than the view but shorter than the section moves so that its top meets the
    // section's top and its bottom the section's bottom.
    if (kit::Lt(b, h) && kit::Gt(b, hv))
        kit::Set(self, V::background_y, vy * (h - b) / (h - hv), 0);
    else
        kit::Set(self, V::background_y, 0, 0);

    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_editor_window)))
        kit::Set(self, V::ready, 2);
    else if (kit::Cond(kit::Call(B::collision_rectangle, self, other, 10, 4, 374, 32, kit::Get(self, V::id), 0, 0)))
        kit::Set(self, V::ready, 1);
    else
        kit::Set(self, V::ready, 0);

    if (kit::Lt(kit::Get(self, V::ready), 2)) {
        if (kit::Cond(kit::Call(B::keyboard_check_pressed, self, other, kSpace))) {
            kit::Set(self, V::grid, kit::Cond(kit::Get(self, V::grid)) ? 0 : 1);
            kit::Call(B::audio_play_sound, self, other, R::snd_chest, 0, 0);
        }
        if (Held(self, other, kShift)) {
            // Shift turns the arrows into the resize keys: no scrolling in this step.
            editor::ResizeKeys(self, other);
        } else if (kit::Cond(kit::Call(B::mouse_check_button, self, other, kMiddle))) {
            // The level follows the hand.
            kit::Set(self, V::view_xview, vx + kit::Get(self, V::xprevious).Real() - x, 0);
            kit::Set(self, V::view_yview, vy + kit::Get(self, V::yprevious).Real() - y, 0);
        } else {
            const double m = Held(self, other, kCtrl) ? 15 : 5;
            kit::Set(self, V::mvmnt, m);
            // Four independent tests with strict bounds: Left and Right together cancel, and the edge
            // zones reach 8 pixels past the view.
            if (Held(self, other, kLeftKey) || (kit::Lt(-8, x) && kit::Lt(x, 8)))
                kit::Set(self, V::view_xview, kit::Get(self, V::view_xview, 0).Real() - m, 0);
            if (Held(self, other, kRightKey) || (kit::Lt(wv - 8, x) && kit::Lt(x, wv + 8)))
                kit::Set(self, V::view_xview, kit::Get(self, V::view_xview, 0).Real() + m, 0);
            if (Held(self, other, kUpKey) || (kit::Lt(-8, y) && kit::Lt(y, 8)))
                kit::Set(self, V::view_yview, kit::Get(self, V::view_yview, 0).Real() - m, 0);
            if (Held(self, other, kDownKey) || (kit::Lt(hv - 8, y) && kit::Lt(y, hv + 8)))
                kit::Set(self, V::view_yview, kit::Get(self, V::view_yview, 0).Real() + m, 0);
        }
    }

    // The resize keys' repeat ends with the release of any of them, whatever `ready` is.
    if (kit::Ne(kit::Get(self, V::delay), 0)) {
        for (int key : {kUpKey, kDownKey, kLeftKey, kRightKey, kShift}) {
            if (kit::Cond(kit::Call(B::keyboard_check_released, self, other, key))) {
                kit::Set(self, V::delay, 0);
                kit::Set(self, V::alarm, 0, 0);
                break;
            }
        }
    }

    // The clamp: up to 160 px beyond the section's sides and 120 px beyond its top and bottom; the
    // left and top bounds win in a section too small for both.
    const double w = kit::Get(self, V::width).Real() * 16;
    const double cx = kit::Get(self, V::view_xview, 0).Real(), cy = kit::Get(self, V::view_yview, 0).Real();
    if (kit::Lt(cx, -kMarginX))
        kit::Set(self, V::view_xview, -kMarginX, 0);
    else if (kit::Gt(cx + wv, w + kMarginX))
        kit::Set(self, V::view_xview, w + kMarginX - wv, 0);
    if (kit::Lt(cy, -kMarginY))
        kit::Set(self, V::view_yview, -kMarginY, 0);
    else if (kit::Gt(cy + hv, h + kMarginY))
        kit::Set(self, V::view_yview, h + kMarginY - hv, 0);
}

namespace {

struct Tool {
    const char* label;
    int window;   // the window it opens, or -1
};
const Tool kTools[15] = {
    {"CONTROL", R::obj_ewindow_control}, {"TILES", R::obj_ewindow_tile},       {"ITEM", R::obj_ewindow_item},
    {"BLOCK", R::obj_ewindow_block},     {"ENEMY", R::obj_ewindow_enemy},      {"WARP", R::obj_ewindow_warp},
    {"MODIFIER", R::obj_ewindow_modifier}, {"MUSIC", R::obj_ewindow_music},    {"BACKGROUND", R::obj_ewindow_background},
    {"SECTIONS", R::obj_ewindow_section}, {"SETTINGS", R::obj_ewindow_settings}, {"CLEAR SELECTION", -1},
    {"SAVE", -1},                        {"PLAY", -1},                         {"QUIT", R::obj_ewindow_quit},
};

void CreateToolbar(CInstance* self, CInstance* other) {
    const kit::Value me = kit::Get(self, V::id);
    for (int i = 0; i < 15; ++i) {
        const kit::Value b = kit::Create(self, other, 13 + 24 * i, 7, R::obj_button);
        kit::SetOf(b.Int(), V::notifyto, me);
        kit::SetOf(b.Int(), V::text, kit::Value(kTools[i].label));
        kit::SetOf(b.Int(), V::notify, kit::Value(kTools[i].label));
        kit::SetOf(b.Int(), V::image, R::spr_editor_top_icons);
        kit::SetOf(b.Int(), V::frame, i);
    }
}

// Every command starts from a clear screen: no window (its buttons go with it) and no selection.
void ClearScreen(CInstance* self, CInstance* other) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_editor_window, [&] { kit::Call(B::instance_destroy, s, o); });
    kit::With(s, o, R::obj_editor_sticky, [&] { kit::Call(B::instance_destroy, s, o); });
}

}  // namespace

// A toolbar click: `note` holds the button's command.
void qvl_Object_obj_editor_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ClearScreen(self, other);
    const kit::Value note = kit::Get(self, V::note);
    for (int i = 0; i <= 10; ++i) {
        if (!kit::Eq(note, kTools[i].label)) continue;
        kit::Play(self, other, R::snd_inventory);
        const kit::Value w = kit::Create(self, other, 0, 0, kTools[i].window);
        // After the window's Create: the label is its title.
        kit::SetOf(w.Int(), V::text, note);
        return;
    }
    if (kit::Eq(note, "CLEAR SELECTION")) {
        kit::Play(self, other, R::snd_magic);
    } else if (kit::Eq(note, "SAVE")) {
        // The sound is the only word the user gets, so it must not claim a save that failed.
        const kit::Value saved = kit::CallScript(qvl_Script_scr_level_save, self, other, kit::GetGlobal(V::levelname));
        kit::Play(self, other, kit::Eq(saved, 0) ? R::snd_whistle : R::snd_wrong);
    } else if (kit::Eq(note, "PLAY")) {
        // The level in memory is played from MAIN; nothing is saved.
        kit::Play(self, other, R::snd_enterstage);
        kit::Play(self, other, R::snd_letsgo);
        kit::CallScript(qvl_Script_scr_clearvars, self, other);
        kit::SetGlobal(V::gamemode, 0);
        kit::SetGlobal(V::section, kit::Value("MAIN"));
        kit::Call(B::room_goto, self, other, R::rm_template);
    } else if (kit::Eq(note, "QUIT")) {
        // The quit panel keeps its own title.
        kit::Play(self, other, R::snd_inventory);
        kit::Create(self, other, 0, 0, R::obj_ewindow_quit);
    }
}

// Escape: the same as CLEAR SELECTION.
void qvl_Object_obj_editor_KeyPress_27(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ClearScreen(self, other);
    kit::Play(self, other, R::snd_magic);
}
