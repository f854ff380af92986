// The message box and the dialogue box: a text shown over a picture of the level as it was, with
// only the box and the game controller running. The text is wrapped to the panel, cut into pages of
// five lines and typed out one character a frame with a tick; Shift completes a page, turns to the
// next and, after the last, closes the box. The dialogue box (a child) adds a speaker's portrait and
// asks its listener for the next message instead of closing.
#include <string>

#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using kit::kWhite;
constexpr double kPanelAlpha = 0.7;
constexpr int kShift = 16;
constexpr int kLinesPerPage = 5;
constexpr double kWrapWidth = 280;
constexpr int kTickSteps = 7;
constexpr int kListenerEvent = 15;
constexpr int kParticles = 1;   // the level's particle system, held while a box is open

double TextLength(CInstance* self, CInstance* other) {
    return kit::Call(B::string_length, self, other, kit::Get(self, V::text)).Real();
}

// Still typing: the page has characters not shown yet.
bool Typing(CInstance* self, CInstance* other) { return kit::Le(kit::Get(self, V::a), TextLength(self, other)); }

void Tick(CInstance* self, CInstance* other) {
    kit::Call(B::audio_stop_sound, self, other, R::snd_kick3);
    kit::Call(B::audio_play_sound, self, other, R::snd_kick3, 0, 0);
    kit::Set(self, V::alarm, kTickSteps, 1);
}

void DeleteSnapshot(CInstance* self, CInstance* other) {
    const kit::Value back = kit::Get(self, V::myback);
    if (!kit::Cond(kit::Call(B::background_exists, self, other, back))) return;
    kit::Call(B::background_delete, self, other, back);
    // The index may be given to the next picture made: never delete it a second time.
    kit::Set(self, V::myback, -1);
}

// The game runs again: everything active (also what the level had culled; its controller culls
// again at its next end step), the particles moving, the picture gone.
void Resume(CInstance* self, CInstance* other) {
    kit::Call(B::instance_activate_all, self, other);
    kit::Call(B::part_system_automatic_update, self, other, kParticles, 1);
    DeleteSnapshot(self, other);
}

// The picture of the level, drawn without blending so it replaces what is under it.
void DrawSnapshot(CInstance* self, CInstance* other, double vx, double vy) {
    const kit::Value back = kit::Get(self, V::myback);
    if (!kit::Cond(kit::Call(B::background_exists, self, other, back))) return;
    kit::Call(B::draw_enable_alphablend, self, other, 0);
    kit::Call(B::draw_background, self, other, back, vx, vy);
    kit::Call(B::draw_enable_alphablend, self, other, 1);
}

// One more character each drawn frame while the page types; line breaks count as characters.
void DrawTyped(CInstance* self, CInstance* other, double x, double y) {
    if (!kit::Eq(kit::Get(self, V::showing), 1)) return;
    if (Typing(self, other)) kit::Set(self, V::a, kit::Num(self, V::a) + 1);
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::messagefont));
    const kit::Value shown = kit::Call(B::string_copy, self, other, kit::Get(self, V::text), 1, kit::Get(self, V::a));
    kit::Call(B::draw_text, self, other, x, y, shown);
}

// The next page: what is left after the current one.
void NextPage(CInstance* self, CInstance* other) {
    kit::Set(self, V::text, kit::Get(self, V::new_text));
    kit::Set(self, V::new_text, kit::Value(""));
    kit::EventUser(self, other, 0);
}

}  // namespace

// ---- The message box ----

void qvl_Object_obj_messagebox_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::varmsg, kit::Value("No message set!"));
    kit::Set(self, V::showing, 0);
    kit::Call(B::part_system_automatic_update, self, other, kParticles, 0);
    // The last frame drawn; larger than the game picture, only its view-sized corner is drawn.
    kit::Set(self, V::myback, kit::Call(B::background_create_from_surface, self, other,
                                        kit::Get(self, V::application_surface), 0, 0, 640, 480, 0, 0));
    kit::Call(B::instance_deactivate_all, self, other, 1);
    kit::Call(B::instance_activate_object, self, other, R::obj_persistent);
    // The creator sets `varmsg` in this same step; the layout waits for it.
    kit::Set(self, V::alarm, 1, 0);
}

// The layout: the message wrapped to the panel in the font it is drawn in, then its first page.
void qvl_Object_obj_messagebox_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::messagefont));
    kit::Set(self, V::text, kit::CallScript(qvl_Script_string_make_width, self, other, kit::Get(self, V::varmsg), kWrapWidth));
    kit::Set(self, V::new_text, kit::Value(""));
    kit::EventUser(self, other, 0);
    kit::Set(self, V::showing, 1);
}

// The page cut: at the fifth line break the page ends (keeping that break) and the rest waits in
// `new_text`; a text of fewer lines stays whole. The page then types from its start.
void qvl_Object_obj_messagebox_Other_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    const kit::Value text = kit::Get(self, V::text);
    const std::string page = text.IsString() ? text.Text() : "";
    size_t at = std::string::npos;
    for (int count = 0, i = 0; i < static_cast<int>(page.size()); ++i)
        if (page[i] == '#' && ++count == kLinesPerPage) {
            at = static_cast<size_t>(i);
            break;
        }
    if (at != std::string::npos) {
        kit::Set(self, V::new_text, kit::Value(page.substr(at + 1).c_str()));
        kit::Set(self, V::text, kit::Value(page.substr(0, at + 1).c_str()));
    }
    kit::Set(self, V::a, 0);
    kit::Set(self, V::alarm, 1, 1);
}

// The tick, every 7 steps while the page types; it stops with the page complete.
void qvl_Object_obj_messagebox_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::showing), 1) && Typing(self, other)) Tick(self, other);
}

void qvl_Object_obj_messagebox_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    DrawSnapshot(self, other, vx, vy);
    kit::Call(B::draw_sprite_ext, self, other, R::spr_messagebox, 0, vx + 43, vy + 23, 1, 1, 0, kWhite, kPanelAlpha);
    DrawTyped(self, other, vx + 52, vy + 31);
}

// Shift: the whole page at once while it types, else the next page, else the game runs on (this
// press must not make the player jump).
void qvl_Object_obj_messagebox_KeyPress_16(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::showing), 1)) return;
    if (Typing(self, other)) {
        kit::Set(self, V::a, TextLength(self, other) + 1);
    } else if (kit::Eq(kit::Get(self, V::new_text), "")) {
        Resume(self, other);
        kit::Call(B::keyboard_clear, self, other, kShift);
        kit::Call(B::instance_destroy, self, other);
    } else {
        NextPage(self, other);
    }
}

// A room change while a box is open (Alt+R reaches the controller) removes the box without its
// Destroy: the picture must not be left behind, nor the particles held in the next room.
void qvl_Object_obj_messagebox_Other_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::part_system_automatic_update, self, other, kParticles, 1);
    DeleteSnapshot(self, other);
}

// ---- The dialogue box ----

void qvl_Object_obj_dialoguebox_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::varmsg, kit::Value("No message set!"));
    kit::Set(self, V::listener, kit::Get(self, V::id));
    kit::Set(self, V::spk, -1);
    kit::Set(self, V::sel, -1);
    kit::Set(self, V::portrait, 30);
    kit::Set(self, V::anim, 0);
    kit::EventInherited(self, other);
}

void qvl_Object_obj_dialoguebox_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Resume(self, other);
}

// A message laid out: its sound, the parent's layout, and the portrait pair of whoever speaks.
void qvl_Object_obj_dialoguebox_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_play_sound, self, other, R::snd_message, 0, 0);
    kit::EventInherited(self, other);
    kit::Set(self, V::portrait, kit::Eq(kit::Get(self, V::sel), 0) ? 0 : (kit::Num(self, V::spk) + 1) * 2);
}

// The tick, and the portrait's two frames taking turns while the page types.
void qvl_Object_obj_dialoguebox_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::showing), 1)) return;
    if (Typing(self, other)) {
        Tick(self, other);
        kit::Set(self, V::anim, kit::Eq(kit::Get(self, V::anim), 0) ? 1 : 0);
    } else {
        kit::Set(self, V::anim, 0);
    }
}

void qvl_Object_obj_dialoguebox_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    DrawSnapshot(self, other, vx, vy);
    kit::Call(B::draw_sprite_ext, self, other, R::spr_dialogue_box, 0, vx + 23, vy + 23, 1, 1, 0, kWhite, kPanelAlpha);
    kit::Call(B::draw_sprite_ext, self, other, R::spr_dialogue_portrait, kit::Num(self, V::portrait) + kit::Num(self, V::anim),
              vx + 29, vy + 29, 1, 1, 0, kWhite, 1);
    DrawTyped(self, other, vx + 72, vy + 31);
}

// Shift past the last page hands over to the listener, which gives the next message or closes the
// box; the box itself stays.
void qvl_Object_obj_dialoguebox_KeyPress_16(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::showing), 1)) return;
    if (Typing(self, other)) {
        kit::Set(self, V::a, TextLength(self, other) + 1);
    } else if (kit::Eq(kit::Get(self, V::new_text), "")) {
        kit::Call(B::keyboard_clear, self, other, kShift);
        kit::Set(self, V::showing, 0);
        kit::With(self, other, kit::Get(self, V::listener).Int(), [&] { kit::EventUser(self, other, kListenerEvent); });
    } else {
        NextPage(self, other);
    }
}
