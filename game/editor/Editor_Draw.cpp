// The controller's own layer of the screen. Draw: the pointer's cell (only while the pointer may
// act on the level), the grid, a fill over whatever the view shows outside the section, the
// section's frame and the toolbar strip. Draw End, on top of everything: the pointer, tinted while a
// selection is held, and the tooltip of the button under it.
//
// Colour, alpha, font and alignment are shared drawing state: what earlier draws left is used here
// (the tooltip takes the current colour and alignment), and only the cell highlight sets the alpha.
#include <cmath>

#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr int kRed = 255, kGreen = 32768;
using kit::kWhite;
constexpr int kOutside = 15765568;    // RGB 64, 144, 240
constexpr int kSelecting = 16304216;  // RGB 88, 200, 248
constexpr int kRightButton = 2;
// The view's size as the outside-fill tests take it; the rectangles use the view variables.
constexpr double kViewW = 384, kViewH = 216;

void Rect(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2, int outline) {
    kit::Call(B::draw_rectangle, self, other, x1, y1, x2, y2, outline);
}

}  // namespace

void qvl_Object_obj_editor_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    const double vw = kit::Get(self, V::view_wview, 0).Real(), vh = kit::Get(self, V::view_hview, 0).Real();
    if (kit::Eq(kit::Get(self, V::ready), 0)) {
        const bool erasing = kit::Cond(kit::Call(B::mouse_check_button, self, other, kRightButton));
        kit::Call(B::draw_set_colour, self, other, erasing ? kRed : kGreen);
        kit::Call(B::draw_set_alpha, self, other, 0.4);
        const double xx = kit::Get(self, V::xx).Real(), yy = kit::Get(self, V::yy).Real();
        Rect(self, other, xx, yy, xx + 15, yy + 15, 0);
        kit::Call(B::draw_set_alpha, self, other, 1);
    }
    if (kit::Cond(kit::Get(self, V::grid)))
        kit::Call(B::draw_background, self, other, R::bg_grid, std::floor(vx / 16) * 16, std::floor(vy / 16) * 16);

    // Over the grid, so no grid shows outside the section.
    const double w = kit::Get(self, V::width).Real() * 16, h = kit::Get(self, V::height).Real() * 16;
    kit::Call(B::draw_set_colour, self, other, kOutside);
    if (kit::Gt(vx + kViewW, w)) Rect(self, other, w, vy, vx + vw, vy + vh, 0);
    if (kit::Gt(vy + kViewH, h)) Rect(self, other, vx, h, vx + vw, vy + vh, 0);
    if (kit::Lt(vx, 0)) Rect(self, other, vx, vy, 0, vy + vh, 0);
    if (kit::Lt(vy, 0)) Rect(self, other, vx, vy, vx + vw, 0, 0);

    kit::Call(B::draw_set_colour, self, other, kWhite);
    Rect(self, other, 0, 0, w, h, 1);
    kit::Call(B::draw_sprite_ext, self, other, R::spr_editor_top, 0, vx + 10, vy + 4, 1, 1, 0, kWhite, 0.7);
}

void qvl_Object_obj_editor_Draw_73(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    const double x = kit::Get(self, V::x).Real(), y = kit::Get(self, V::y).Real();
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_editor_sticky)))
        kit::Call(B::draw_sprite_ext, self, other, R::spr_cursor, 0, vx + x, vy + y, 1, 1, 0, kSelecting, 1);
    else
        kit::Call(B::draw_sprite, self, other, R::spr_cursor, 0, vx + x, vy + y);

    // The controller and the buttons both stand in view coordinates.
    if (!kit::Cond(kit::Call(B::place_meeting, self, other, x, y, R::obj_button))) return;
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::font));
    const kit::Value text = kit::Get(self, V::text);
    const double tw = kit::Call(B::string_width, self, other, text).Real();
    const double right = kit::Get(self, V::view_wview, 0).Real() - tw - 2;
    double a = x + 13;
    if (kit::Gt(a, right)) a = right;
    kit::Call(B::draw_text, self, other, vx + a, vy + y + 12, text);
}
