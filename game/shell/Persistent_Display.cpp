// The controller's display: window and GUI size for the filter (Alarm 5, user event 1, Alarm 2),
// the game picture presented scaled and filtered with the fade overlay over it (Draw GUI), and the
// freeze picture, notice and frame-rate line drawn into the game picture (Draw).
#include <string>

#include "kit/Kit.h"
#include "qvl_module.h"

namespace {

constexpr int kBlack = 0;
constexpr int kWhite = 16777215;
constexpr int kAlignLeft = 0;
constexpr int kAlignRight = 2;
constexpr double kFadeStep = 0.0333333333333333;

struct View0 {
    double x, y, w, h;
};
View0 View(CInstance* self) {
    return {kit::Get(self, V::view_xview, 0).Real(), kit::Get(self, V::view_yview, 0).Real(),
            kit::Get(self, V::view_wview, 0).Real(), kit::Get(self, V::view_hview, 0).Real()};
}

// Scale of the window over the view per filter; 0 for a filter the display code does not know.
int Scale(const kit::Value& filter) {
    if (kit::Eq(filter, 0)) return 1;
    if (kit::Eq(filter, 1)) return 2;
    if (kit::Eq(filter, 2)) return 4;
    return 0;
}

std::string TextOf(const kit::Value& v) { return v.Text() ? v.Text() : ""; }

}  // namespace

void qvl_Object_obj_persistent_Alarm_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::window_set_fullscreen, self, other, kit::Get(self, V::fullscreen));
    kit::EventUser(self, other, 1);
}

void qvl_Object_obj_persistent_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int scale = Scale(kit::Get(self, V::filter));
    if (scale == 0) return;
    kit::Call(B::display_reset, self, other, 0, kit::Get(self, V::vsync));
    const View0 view = View(self);
    kit::Call(B::window_set_size, self, other, view.w * scale, view.h * scale);
    kit::Call(B::display_set_gui_size, self, other, view.w * scale, view.h * scale);
    kit::Set(self, V::alarm, 1, 2);
}

void qvl_Object_obj_persistent_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::window_center, self, other);
}

void qvl_Object_obj_persistent_Draw_64(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // The game picture's alpha is not coverage (translucent panels lower it): it is copied, not blended.
    kit::Call(B::draw_enable_alphablend, self, other, 0);
    const kit::Value surface = kit::Get(self, V::application_surface);
    const int scale = Scale(kit::Get(self, V::filter));
    if (scale == 1) {
        kit::Call(B::draw_surface, self, other, surface, 0, 0);
    } else if (scale > 1) {
        // A filter whose shader did not compile would end the game when set: the picture is then
        // drawn at the filter's size unfiltered.
        const int shader = scale == 2 ? R::sha_hq2x : R::sha_hq4x;
        const bool filtered = kit::Cond(kit::Call(B::shader_is_compiled, self, other, shader));
        if (filtered) kit::Call(B::shader_set, self, other, shader);
        const View0 view = View(self);
        kit::Call(B::draw_surface_stretched, self, other, surface, 0, 0, view.w * scale, view.h * scale);
        if (filtered) kit::Call(B::shader_reset, self, other);
    }
    kit::Call(B::draw_enable_alphablend, self, other, 1);

    // The fade overlay's only clock: a thirtieth more each frame until done reaches 1.
    const kit::Value done = kit::Get(self, V::done);
    if (!kit::Lt(done, 1)) return;
    const double now = done.Real() + kFadeStep;
    kit::Set(self, V::done, now);
    kit::Call(B::draw_set_alpha, self, other, kit::Eq(kit::Get(self, V::mode), 0) ? 1 - now : now);
    kit::Call(B::draw_set_colour, self, other, kBlack);
    kit::Call(B::draw_rectangle, self, other, 0, 0, 5000, 5000, 0);
    kit::Call(B::draw_set_alpha, self, other, 1);
    kit::Call(B::draw_set_colour, self, other, kWhite);
}

void qvl_Object_obj_persistent_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const View0 view = View(self);
    const kit::Value back = kit::Get(self, V::back);
    if (kit::Cond(kit::Call(B::background_exists, self, other, back))) {
        kit::Call(B::draw_enable_alphablend, self, other, 0);
        kit::Call(B::draw_background, self, other, back, view.x, view.y);
        kit::Call(B::draw_enable_alphablend, self, other, 1);
    }
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::font));
    kit::Call(B::draw_text, self, other, view.x, view.y, kit::Get(self, V::message));
    if (!kit::Cond(kit::Get(self, V::showfps))) return;
    const std::string line = "FPS: " + TextOf(kit::Call(B::string, self, other, kit::Get(self, V::fps))) +
                             " MAX FPS: " + TextOf(kit::Call(B::string, self, other, kit::Get(self, V::fps_real)));
    kit::Call(B::draw_set_halign, self, other, kAlignRight);
    kit::Call(B::draw_text, self, other, view.x + view.w - 2, view.y + 206, kit::Value(line.c_str()));
    kit::Call(B::draw_set_halign, self, other, kAlignLeft);
}
