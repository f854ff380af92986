// The in-level HUD, drawn by the controller in room coordinates at the view's corner (so the pause
// menu and the game controller, lower in depth, draw over it), and the pause key.
#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr double kIconAlpha = 0.8, kTextAlpha = 0.7;
constexpr int kVkEnter = 13, kVkAlt = 18;

void Sprite(CInstance* self, CInstance* other, int sprite, double frame, double x, double y, double alpha) {
    kit::Call(B::draw_sprite_ext, self, other, sprite, frame, x, y, 1, 1, 0, 0xFFFFFF, alpha);
}

}  // namespace

void qvl_Object_obj_levelmanager_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::wdigits));
    kit::Call(B::draw_set_alpha, self, other, kTextAlpha);
    const kit::Value health = kit::Get(self, V::health);
    if (kit::Cond(kit::Get(self, V::daredevil)))
        Sprite(self, other, R::spr_healthcircle_daredevil, kit::Gt(health, 0) ? 1 : 0, vx + 2, vy + 2, kIconAlpha);
    else
        Sprite(self, other, R::spr_healthcircle, kit::ToInt(health.Real()), vx + 2, vy + 2, kIconAlpha);
    if (kit::Cond(kit::Get(self, V::keeppowerup))) Sprite(self, other, R::spr_healthcircle_lock, 0, vx + 2, vy + 2, kIconAlpha);
    if (kit::Eq(kit::GetGlobal(V::gamemode), 2)) {
        Sprite(self, other, R::spr_vorlohud, 0, vx + 41, vy + 4, kIconAlpha);
        kit::Call(B::draw_text, self, other, vx + 68, vy + 4, kit::Get(self, V::lives));
    }
    kit::Call(B::draw_text, self, other, vx + 326, vy + 4,
              kit::CallScript(qvl_Script_string_add_zeros, self, other, kit::Get(self, V::score), 7));
    // The coin count ends at vx + 382 whatever its length; the icon stays 18 pixels left of it.
    const kit::Value coins = kit::Call(B::string, self, other, kit::GetGlobal(V::coins));
    const double shift = (kit::Call(B::string_length, self, other, coins).Real() - 3) * 8;
    Sprite(self, other, R::spr_coinhud, 0, vx + 340 - shift, vy + 17, kIconAlpha);
    kit::Call(B::draw_text, self, other, vx + 358 - shift, vy + 17, coins);
    Sprite(self, other, R::spr_pmeter, kit::ToInt(kit::Get(self, V::pmeter).Real()), vx + 16, vy + 204, kTextAlpha);
    kit::Call(B::draw_set_alpha, self, other, 1);
}

// Enter pauses; Alt+Enter is the game controller's.
void qvl_Object_obj_levelmanager_KeyPress_13(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::keyboard_check, self, other, kVkAlt))) return;
    kit::Create(self, other, 0, 0, R::obj_pausemenu);
    kit::Call(B::keyboard_clear, self, other, kVkEnter);
}
