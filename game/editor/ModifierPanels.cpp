// The panels that arm the placement cursor with a modifier or a marker: the warp panel (a list panel
// of the warp, door and cannon markers) and the modifier panel with its three tabs: the items, the
// path arrows, and the modifiers that carry typed text. A choice makes the cursor and closes the
// panel; the cursor writes the level when it places.
#include <string>

#include "editor/Editor_ListPanel.h"
#include "level/Level_Build.h"
#include "level/Level_Names.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using kit::kWhite;
constexpr int kPerRow = 15;
// The marker list holds the warp markers first, then the path arrows.
constexpr int kWarps = 13, kFirstArrow = 13, kArrows = 10;
// The icons of the modifier panel: the items in list order, then the arrows, then the text and the
// destination icons.
constexpr int kArrowIcons = 43, kTextIcon = 53, kDestinationIcon = 54;
constexpr int kWrapWidth = 280;
constexpr int kItemTab = 0, kArrowTab = 1, kTextTab = 2;

const char* WarpName(int i) { return level::MarkerName(i); }

// A marker name of the given part of the marker list.
bool MarkerIn(const kit::Value& note, int first, int count) {
    const int i = note.IsString() ? level::MarkerIndex(note.Text()) : -1;
    return i >= first && i < first + count;
}

// The placement cursor for `name`, placing into the named sub-map of the section being edited, with
// the look of a modifier (mode 1) or a marker (mode 2).
void Arm(CInstance* self, CInstance* other, int mode, const kit::Value& name, const char* map) {
    const kit::Value cursor = kit::Create(self, other, 0, 0, R::obj_editor_sticky);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, cursor.Int(), [&] {
        kit::Set(s, V::mode, mode);
        kit::Set(s, V::o_name, name);
        kit::Set(s, V::current_map, kit::Call(B::ds_map_find_value, s, o, kit::GetOf(R::obj_editor, V::section_data), map));
        kit::CallScript(mode == 1 ? qvl_Script_scr_gen_modifier_editor : qvl_Script_scr_gen_marker_editor, s, o,
                        kit::Get(s, V::id), kit::Get(s, V::o_name));
    });
}

kit::Value MakeButton(CInstance* self, CInstance* other, double x, double y, const char* notify, const char* text,
                      int frame) {
    const kit::Value b = kit::Create(self, other, x, y, R::obj_button);
    kit::SetOf(b.Int(), V::notify, kit::Value(notify));
    kit::SetOf(b.Int(), V::notifyto, kit::Get(self, V::id));
    kit::SetOf(b.Int(), V::text, kit::Value(text));
    kit::SetOf(b.Int(), V::image, R::spr_editor_modifier_icons);
    kit::SetOf(b.Int(), V::frame, frame);
    return b;
}

// Entry i of a tab's list, 15 to a row under the title strip.
void MakeEntry(CInstance* self, CInstance* other, int i, const char* name, int frame) {
    const kit::Value b = kit::Create(self, other, 13 + 24 * (i % kPerRow), 63 + 24 * (i / kPerRow), R::obj_button);
    kit::SetOf(b.Int(), V::notifyto, kit::Get(self, V::id));
    kit::SetOf(b.Int(), V::text, kit::Value(name));
    kit::SetOf(b.Int(), V::notify, kit::Value(name));
    kit::SetOf(b.Int(), V::image, R::spr_editor_modifier_icons);
    kit::SetOf(b.Int(), V::frame, frame);
}

void DestroyAll(CInstance* self, CInstance* other, int object) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, object, [&] { kit::Call(B::instance_destroy, s, o); });
}

// The text of one of the panel's fields; "" when it holds none.
std::string FieldText(CInstance* self, const CompiledVariable& field) {
    const kit::Value reader = kit::Get(self, field);
    const kit::Value w = kit::GetOf(reader.IsNumber() ? reader.Int() : kit::kNoone, V::words);
    return w.Text() ? w.Text() : "";
}

}  // namespace

void qvl_Object_obj_ewindow_warp_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    editor::BuildListPanel(self, other, 0, kWarps, WarpName, R::spr_editor_warp_icons);
}

// Any click closes; a warp marker's name also arms the cursor with it.
void qvl_Object_obj_ewindow_warp_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_correct);
    const kit::Value note = kit::Get(self, V::note);
    if (MarkerIn(note, 0, kWarps)) Arm(self, other, 2, note, "MARKERS");
    kit::Call(B::instance_destroy, self, other);
}

void qvl_Object_obj_ewindow_modifier_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::num_options, 3);
    kit::Set(self, V::message_preview, kit::Value(""));
    kit::Set(self, V::tab, kItemTab);
    MakeButton(self, other, 277, 39, "ITEM", "ITEM", 0);
    MakeButton(self, other, 301, 39, "ARROW", "ARROW", kArrowIcons);
    MakeButton(self, other, 325, 39, "TEXT", "TEXT", kTextIcon);
    kit::EventUser(self, other, 1);
}

// Builds the tab shown; the text tab starts with two fresh, empty fields that see the same keys:
// the text field (names, upper case) and the message field, which reports each change.
void qvl_Object_obj_ewindow_modifier_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    DestroyAll(self, other, R::obj_keyreader);
    const kit::Value tab = kit::Get(self, V::tab);
    if (kit::Eq(tab, kItemTab)) {
        kit::Set(self, V::image_index, 2);
        kit::Set(self, V::text, kit::Value("MODIFIER - ITEM"));
        for (int i = 0; i < level::ItemCount(); ++i) MakeEntry(self, other, i, level::ItemName(i), i);
    } else if (kit::Eq(tab, kArrowTab)) {
        kit::Set(self, V::image_index, 0);
        kit::Set(self, V::text, kit::Value("MODIFIER - ARROW"));
        for (int i = 0; i < kArrows; ++i) MakeEntry(self, other, i, level::MarkerName(kFirstArrow + i), kArrowIcons + i);
    } else if (kit::Eq(tab, kTextTab)) {
        kit::Set(self, V::image_index, 4);
        kit::Set(self, V::text, kit::Value("MODIFIER - TEXT"));
        kit::Set(self, V::message_preview, kit::Value(""));
        kit::Set(self, V::readkeys, kit::Create(self, other, 0, 0, R::obj_keyreader));
        const kit::Value message = kit::Create(self, other, 0, 0, R::obj_keyreader);
        kit::Set(self, V::readmessage, message);
        kit::SetOf(message.Int(), V::notifyto, kit::Get(self, V::id));
        kit::SetOf(message.Int(), V::mode, 2);
        MakeButton(self, other, 203, 63, "TEXT:", "TEXT MODIFIER", kTextIcon);
        MakeButton(self, other, 227, 63, "DESTINATION:", "DESTINATION MARKER", kDestinationIcon);
        MakeButton(self, other, 307, 87, "MESSAGE:", "MESSAGE MODIFIER", kTextIcon);
    }
}

void qvl_Object_obj_ewindow_modifier_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value note = kit::Get(self, V::note);
    const char* const tabs[] = {"ITEM", "ARROW", "TEXT"};
    for (int t = 0; t < 3; ++t) {
        if (!kit::Eq(note, tabs[t])) continue;
        // A tab click rebuilds the tab, the one shown too, so typed text never survives it.
        kit::Set(self, V::tab, t);
        kit::Play(self, other, R::snd_correct);
        CInstance* s = self;
        CInstance* o = other;
        kit::With(s, o, R::obj_button, [&] {
            if (kit::Gt(kit::Get(s, V::y), 40)) kit::Call(B::instance_destroy, s, o);
        });
        kit::EventUser(self, other, 1);
        return;
    }
    const bool textual = kit::Eq(note, "TEXT:") || kit::Eq(note, "DESTINATION:");
    if (textual || kit::Eq(note, "MESSAGE:")) {
        // The prefix and the field's text, with nothing between; an empty field arms nothing.
        const std::string typed = FieldText(self, textual ? V::readkeys : V::readmessage);
        if (typed.empty()) {
            kit::Play(self, other, R::snd_wrong);
            return;
        }
        Arm(self, other, 1, kit::Value((std::string(note.Text()) + typed).c_str()), "MODIFIERS");
    } else if (note.IsString() && level::ItemIndex(note.Text()) >= 0) {
        Arm(self, other, 1, note, "MODIFIERS");
    } else if (MarkerIn(note, kFirstArrow, kArrows)) {
        Arm(self, other, 2, note, "MARKERS");
    }
    kit::Play(self, other, R::snd_correct);
    kit::Call(B::instance_destroy, self, other);
}

// The message field changed: the preview is its text wrapped as the message box wraps it.
void qvl_Object_obj_ewindow_modifier_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::messagefont));
    const kit::Value words(FieldText(self, V::readmessage).c_str());
    kit::Set(self, V::message_preview, kit::CallScript(qvl_Script_string_make_width, self, other, words, kWrapWidth));
}

// The text tab shows the text field (or its hint, also for a refused message choice) and the message
// box with the preview, in the colour earlier draws left.
void qvl_Object_obj_ewindow_modifier_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (!kit::Eq(kit::Get(self, V::tab), kTextTab)) return;
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    kit::Call(B::draw_sprite_ext, self, other, R::spr_box_level_filter, 0, vx + 13, vy + 63, 1, 1, 0, kWhite, 0.7);
    kit::Call(B::draw_sprite_ext, self, other, R::spr_editor_messagebox, 0, vx + 13, vy + 87, 1, 1, 0, kWhite, 0.7);
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::font));
    const std::string typed = FieldText(self, V::readkeys);
    const char* shown = !typed.empty() ? typed.c_str()
                        : kit::Cond(kit::Call(B::audio_is_playing, self, other, R::snd_wrong)) ? "type something first"
                                                                                              : "type a modifier name";
    kit::Call(B::draw_text, self, other, vx + 20, vy + 70, kit::Value(shown));
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::messagefont));
    kit::Call(B::draw_text, self, other, vx + 19, vy + 92, kit::Get(self, V::message_preview));
}

// The buttons go with the window, and the fields too.
void qvl_Object_obj_ewindow_modifier_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    DestroyAll(self, other, R::obj_keyreader);
}
