// The editor window: the base of every palette and panel. It draws a translucent frame, a title
// strip and its title at a fixed place on the screen, makes a close button, hears its buttons'
// clicks through user event 0 and takes its buttons with it when it goes. By existing it keeps the
// pointer off the level (the controller's `ready`).
#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {
using kit::kWhite;
}  // namespace

void qvl_Object_obj_editor_window_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::num_options, 0);
    kit::Set(self, V::text, kit::Value(""));
    kit::Set(self, V::image_speed, 0);
    const kit::Value close = kit::Create(self, other, 349, 39, R::obj_button);
    kit::SetOf(close.Int(), V::notify, kit::Value("CLOSE"));
    kit::SetOf(close.Int(), V::notifyto, kit::Get(self, V::id));
    kit::SetOf(close.Int(), V::text, kit::Value("CLOSE"));
    kit::SetOf(close.Int(), V::image, R::spr_editor_top_icons);
    kit::SetOf(close.Int(), V::frame, 14);
}

// The window's buttons (toggles included) go with it; other owners' buttons, and key readers, stay.
void qvl_Object_obj_editor_window_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value me = kit::Get(self, V::id);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_button, [&] {
        const kit::Value owner = kit::Get(s, V::notifyto);
        if (owner.IsNumber() && kit::Eq(owner, me)) kit::Call(B::instance_destroy, s, o);
    });
}

// Every click is heard; only "CLOSE" closes.
void qvl_Object_obj_editor_window_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_play_sound, self, other, R::snd_correct, 0, 0);
    if (kit::Eq(kit::Get(self, V::note), "CLOSE")) kit::Call(B::instance_destroy, self, other);
}

// Drawn at the view's corner whatever the window's own position, so it stays put while the level
// scrolls. The title takes the colour and alignment earlier draws left.
void qvl_Object_obj_editor_window_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    kit::Call(B::draw_sprite_ext, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index), vx + 10,
              vy + 36, 1, 1, 0, kWhite, 0.7);
    kit::Call(B::draw_sprite_ext, self, other, R::spr_editor_window_top, kit::Get(self, V::num_options), vx + 13, vy + 39,
              1, 1, 0, kWhite, 0.7);
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::font));
    kit::Call(B::draw_text, self, other, vx + 20, vy + 46, kit::Get(self, V::text));
}
