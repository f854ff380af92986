// The section panel: one button per section of the level (a click edits that section), and a name
// field between a delete and a create button. Its commands start with "?", which the name field
// refuses, so no typed name can stand for one; every other note is a section's name. The name box
// shows the typed name, else the last refusal while its sound plays, else a hint.
#include <string>

#include "level/Level_Build.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using kit::kWhite;
constexpr int kCentre = 1, kLeft = 0;
constexpr int kPerRow = 15;
// A level holds at most this many sections, MAIN included.
constexpr int kMostSections = 75;
const char* const kHint = "type a section name";

kit::Value MakeButton(CInstance* self, CInstance* other, double x, double y, int sprite, const char* notify,
                      const char* text, int image, int frame) {
    const kit::Value b = kit::Create(self, other, x, y, R::obj_button);
    if (sprite >= 0) kit::SetOf(b.Int(), V::sprite_index, sprite);
    kit::SetOf(b.Int(), V::notify, kit::Value(notify));
    kit::SetOf(b.Int(), V::notifyto, kit::Get(self, V::id));
    kit::SetOf(b.Int(), V::text, kit::Value(text));
    kit::SetOf(b.Int(), V::image, image);
    kit::SetOf(b.Int(), V::frame, frame);
    return b;
}

int Reader(CInstance* self) {
    const kit::Value r = kit::Get(self, V::readkeys);
    return r.IsNumber() ? r.Int() : kit::kNoone;
}
// The typed name; "" when the field holds no text (or is gone).
std::string Typed(CInstance* self) {
    const kit::Value w = kit::GetOf(Reader(self), V::words);
    return w.Text() ? w.Text() : "";
}
void ClearTyped(CInstance* self) { kit::SetOf(Reader(self), V::words, kit::Value("")); }

// A refusal: the sound first, then the message the name box shows while the sound plays. Every
// refusal but an empty name also empties the name, so the message shows at once.
void Refuse(CInstance* self, CInstance* other, const char* message, bool clear) {
    kit::Play(self, other, R::snd_wrong);
    kit::Set(self, V::error, kit::Value(message));
    if (clear) ClearTyped(self);
}

// The section buttons stand below y 80; the toolbar and the panel's commands above it.
void RebuildList(CInstance* self, CInstance* other) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_button, [&] {
        if (kit::Gt(kit::Get(s, V::y), 80)) kit::Call(B::instance_destroy, s, o);
    });
    kit::EventUser(self, other, 1);
}

void Delete(CInstance* self, CInstance* other, const std::string& name) {
    const kit::Value data = kit::GetGlobal(V::leveldata);
    const kit::Value key(name.c_str());
    if (name.empty()) return Refuse(self, other, "type something first", false);
    if (name == "MAIN") return Refuse(self, other, "cannot delete main", true);
    if (!kit::Cond(kit::Call(B::ds_map_exists, self, other, data, key)))
        return Refuse(self, other, "section does not exist", true);
    // Only a section map is freed: a hand-made level may hold a plain number under the name, and
    // that number may be the index of a map that belongs to another section.
    const int map = level::SectionMap(name.c_str());
    if (map >= 0) kit::Call(B::ds_map_destroy, self, other, map);
    kit::Call(B::ds_map_delete, self, other, data, key);
    if (kit::Eq(kit::GetGlobal(V::section), key)) {
        // The section being edited is gone: the editor starts again on MAIN.
        kit::SetGlobal(V::section, kit::Value("MAIN"));
        kit::Call(B::room_restart, self, other);
    } else {
        ClearTyped(self);
        RebuildList(self, other);
    }
    kit::Play(self, other, R::snd_correct);
}

void Add(CInstance* self, CInstance* other, const std::string& name) {
    const kit::Value data = kit::GetGlobal(V::leveldata);
    const kit::Value key(name.c_str());
    if (name.empty()) return Refuse(self, other, "type something first", false);
    if (kit::Cond(kit::Call(B::ds_map_exists, self, other, data, key)))
        return Refuse(self, other, "section already exists", true);
    if (kit::Gt(kit::Call(B::ds_map_size, self, other, data), kMostSections - 1))
        return Refuse(self, other, "too many sections", true);
    kit::CallScript(qvl_Script_scr_level_add_section, self, other, key);
    ClearTyped(self);
    RebuildList(self, other);
    kit::Play(self, other, R::snd_correct);
}

}  // namespace

// Not the window base's Create: the panel has its own close command.
void qvl_Object_obj_ewindow_section_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::num_options, 0);
    kit::Set(self, V::text, kit::Value(""));
    kit::Set(self, V::image_speed, 0);
    MakeButton(self, other, 349, 39, -1, "?CLOSE", "CLOSE", R::spr_editor_top_icons, 14);
    MakeButton(self, other, 13, 63, R::spr_button_l, "?DELETE SECTION", "DELETE SECTION", R::spr_check_x, 1);
    MakeButton(self, other, 288, 63, R::spr_button_l, "?CREATE SECTION", "CREATE SECTION", R::spr_check_x, 0);
    kit::Set(self, V::readkeys, kit::Create(self, other, 0, 0, R::obj_keyreader));
    // A refusal sound still playing from elsewhere shows the hint, not an old message.
    kit::Set(self, V::error, kit::Value(kHint));
    kit::EventUser(self, other, 1);
}

// One button per section in the level map's own order, 15 to a row; the window grows a row with
// every started group of 15.
void qvl_Object_obj_ewindow_section_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value data = kit::GetGlobal(V::leveldata);
    int i = 0;
    for (kit::Value k = kit::Call(B::ds_map_find_first, self, other, data); !k.IsUndefined();
         k = kit::Call(B::ds_map_find_next, self, other, data, k), ++i) {
        const kit::Value b = kit::Create(self, other, 13 + 24 * (i % kPerRow), 87 + 24 * (i / kPerRow), R::obj_button);
        kit::SetOf(b.Int(), V::notifyto, kit::Get(self, V::id));
        kit::SetOf(b.Int(), V::text, k);
        kit::SetOf(b.Int(), V::notify, k);
        kit::SetOf(b.Int(), V::image, R::spr_editor_top_icons);
        kit::SetOf(b.Int(), V::frame, kit::Eq(k, "MAIN") ? 13 : 9);
    }
    kit::Set(self, V::image_index, 1 + (i > 0 ? (i - 1) / kPerRow : -1));
}

void qvl_Object_obj_ewindow_section_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value note = kit::Get(self, V::note);
    if (kit::Eq(note, "?DELETE SECTION")) {
        Delete(self, other, Typed(self));
    } else if (kit::Eq(note, "?CREATE SECTION")) {
        Add(self, other, Typed(self));
    } else if (kit::Eq(note, "?CLOSE")) {
        kit::Call(B::instance_destroy, self, other);
        kit::Play(self, other, R::snd_correct);
    } else {
        // A section's button: that section is loaded by the editor's start, even the one shown now.
        kit::SetGlobal(V::section, note);
        kit::Call(B::room_restart, self, other);
        kit::Play(self, other, R::snd_correct);
    }
}

void qvl_Object_obj_ewindow_section_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    kit::Call(B::draw_sprite_ext, self, other, R::spr_box_level_filter, 0, vx + 98, vy + 63, 1, 1, 0, kWhite, 0.7);
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::font));
    kit::Call(B::draw_set_halign, self, other, kCentre);
    const std::string typed = Typed(self);
    kit::Value shown(kHint);
    if (!typed.empty())
        shown = kit::Value(typed.c_str());
    else if (kit::Cond(kit::Call(B::audio_is_playing, self, other, R::snd_wrong)))
        shown = kit::Get(self, V::error);
    kit::Call(B::draw_text, self, other, vx + 192, vy + 70, shown);
    kit::Call(B::draw_set_halign, self, other, kLeft);
}

// The buttons go with the window; the name field too.
void qvl_Object_obj_ewindow_section_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_keyreader, [&] { kit::Call(B::instance_destroy, s, o); });
}
