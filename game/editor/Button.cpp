// The editor's button: lights up under the cursor, plays its sound and hands its label to the
// cursor as the cursor arrives, and on a left click tells its owner (`notifyto`) which button it
// was by writing `notify` into the owner's `note` and running the owner's user event 0. The toggle
// is a button that also flips an on/off state on each click and shows it as "on" or "off".
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {
constexpr int kLeft = 1;
using kit::kWhite;
}  // namespace

void qvl_Object_obj_button_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::notify, kit::Value());
    kit::Set(self, V::notifyto, kit::Value());
    kit::Set(self, V::text, kit::Value(""));
    kit::Set(self, V::image, -1);
    kit::Set(self, V::frame, 0);
}

namespace {

// The release is tested before the hold, so the step of a click shows frame 1. The notice is the
// last thing done: the owner may destroy this button in its user event. A toggle flips first, so
// its owner reads the new state.
void EndStep(CInstance* self, CInstance* other, bool flips) {
    const kit::Value hit = kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_cursorparent);
    if (!kit::Cond(hit)) {
        kit::Set(self, V::image_index, 0);
        return;
    }
    if (kit::Eq(kit::Get(self, V::image_index), 0)) {
        kit::Call(B::audio_play_sound, self, other, R::snd_move, 0, 0);
        kit::SetOf(R::obj_cursorparent, V::text, kit::Get(self, V::text));
    }
    kit::Set(self, V::image_index, 1);
    if (kit::Cond(kit::Call(B::mouse_check_button_released, self, other, kLeft))) {
        if (flips) kit::Set(self, V::toggle, kit::Le(kit::Get(self, V::toggle), 0.5) ? 1 : 0);
        const kit::Value notify = kit::Get(self, V::notify);
        const kit::Value owner = kit::Get(self, V::notifyto);
        // An owner never set (undefined) is nobody, not object 0.
        const int target = owner.IsNumber() ? owner.Int() : kit::kNoone;
        kit::With(self, other, target, [&] {
            kit::Set(self, V::note, notify);
            kit::EventUser(self, other, 0);
        });
    } else if (kit::Cond(kit::Call(B::mouse_check_button, self, other, kLeft))) {
        kit::Set(self, V::image_index, 2);
    }
}

}  // namespace

void qvl_Object_obj_button_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    EndStep(self, other, false);
}

// Drawn relative to the view: the editor's buttons stay in place on the screen while it scrolls.
void qvl_Object_obj_button_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    const double x = vx + kit::Get(self, V::x).Real(), y = vy + kit::Get(self, V::y).Real();
    kit::Call(B::draw_sprite_ext, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index), x, y, 1, 1, 0,
              kWhite, 0.7);
    const kit::Value image = kit::Get(self, V::image);
    if (kit::Ne(image, -1))
        kit::Call(B::draw_sprite_ext, self, other, image, kit::Get(self, V::frame), x + 3, y + 3, 1, 1, 0, kWhite, 0.7);
}

void qvl_Object_obj_button_toggle_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::toggle, 0);
}

void qvl_Object_obj_button_toggle_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    EndStep(self, other, true);
}

// Always the middle-sized frame, whatever sprite it was given; no icon. The text takes the colour and
// alignment earlier draws left.
void qvl_Object_obj_button_toggle_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Get(self, V::view_xview, 0).Real() + kit::Get(self, V::x).Real();
    const double y = kit::Get(self, V::view_yview, 0).Real() + kit::Get(self, V::y).Real();
    kit::Call(B::draw_sprite_ext, self, other, R::spr_button_m, kit::Get(self, V::image_index), x, y, 1, 1, 0, kWhite, 0.7);
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::font));
    if (kit::Cond(kit::Get(self, V::toggle)))
        kit::Call(B::draw_text, self, other, x + 13, y + 7, kit::Value("on"));
    else
        kit::Call(B::draw_text, self, other, x + 10, y + 7, kit::Value("off"));
}
