// The level controller's End Step: it stands on what the camera should show (view 0 follows it in
// the frame render), scrolls the backdrop, sleeps what is far off screen, keeps the player inside the
// view, turns each hundred coins into a life and keeps the shake timer primed.
#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr int kCullMargin = 32;
constexpr double kPlayerMargin = 5;

bool Exists(CInstance* self, CInstance* other, int what) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, what));
}

// Every obj_vorlo to `x`, its speed toward the edge dropped; the slide companion goes along.
void HoldPlayerAt(CInstance* self, CInstance* other, double x, bool leftEdge) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_vorlo, [&] {
        kit::Set(s, V::x, x);
        const kit::Value h = kit::Get(s, V::hspeed);
        if (leftEdge ? kit::Lt(h, 0) : kit::Gt(h, 0)) kit::Set(s, V::hspeed, 0);
    });
    if (Exists(self, other, R::obj_slider)) {
        s = self;
        o = other;
        kit::With(s, o, R::obj_slider, [&] { kit::Set(s, V::x, x); });
    }
}

}  // namespace

void qvl_Object_obj_levelmanager_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Exists(self, other, R::obj_autoscroll)) {
        kit::Set(self, V::x, kit::GetOf(R::obj_autoscroll, V::x));
        kit::Set(self, V::y, kit::GetOf(R::obj_autoscroll, V::y));
    } else {
        for (int form : {R::obj_vorlo, R::obj_goalvorlo, R::obj_warpvorlo, R::obj_jumpspawn, R::obj_vinespawn}) {
            if (!Exists(self, other, form)) continue;
            kit::Set(self, V::x, kit::GetOf(form, V::x));
            kit::Set(self, V::y, kit::GetOf(form, V::y).Real() + 16);
            break;
        }
    }
    if (Exists(self, other, R::obj_classicscroll) && kit::Lt(kit::Get(self, V::x), kit::GetOf(R::obj_classicscroll, V::x)))
        kit::Set(self, V::x, kit::GetOf(R::obj_classicscroll, V::x));
    kit::Set(self, V::x, kit::Call(B::round, self, other, kit::Get(self, V::x)));
    kit::Set(self, V::y, kit::Call(B::round, self, other, kit::Get(self, V::y)));

    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    const double vw = kit::Get(self, V::view_wview, 0).Real(), vh = kit::Get(self, V::view_hview, 0).Real();
    kit::Set(self, V::background_x, vx / 2, 0);
    // Vertical parallax only for a backdrop shorter than the room and taller than the view: the top
    // of the room shows its top, the bottom of the room its bottom.
    const kit::Value bh = kit::Get(self, V::background_height, 0), rh = kit::Get(self, V::room_height);
    if (kit::Lt(bh, rh) && kit::Gt(bh, vh))
        kit::Set(self, V::background_y, vy * (rh.Real() - bh.Real()) / (rh.Real() - vh), 0);

    kit::Call(B::instance_deactivate_object, self, other, R::obj_deactenemyparent);
    kit::Call(B::instance_deactivate_object, self, other, R::obj_deactivation);
    kit::Call(B::instance_activate_region, self, other, vx - kCullMargin, vy - kCullMargin, vw + 2 * kCullMargin,
              vh + 2 * kCullMargin, 1);

    if (kit::Eq(kit::Get(self, V::barrier), 0) && Exists(self, other, R::obj_vorlo)) {
        const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
        if (kit::Lt(px, vx + kPlayerMargin)) HoldPlayerAt(self, other, vx + kPlayerMargin, true);
        else if (kit::Gt(px, vx + vw - kPlayerMargin)) HoldPlayerAt(self, other, vx + vw - kPlayerMargin, false);
    }

    if (kit::Gt(kit::GetGlobal(V::coins), 99)) {
        kit::SetGlobal(V::coins, kit::GetGlobal(V::coins).Real() - 100);
        const bool player = Exists(self, other, R::obj_vorlo);
        const double x = player ? kit::GetOf(R::obj_vorlo, V::x).Real() : kit::Get(self, V::x).Real();
        const double y = (player ? kit::GetOf(R::obj_vorlo, V::y).Real() : kit::Get(self, V::y).Real()) - 8;
        const kit::Value popup = kit::Create(self, other, x, y, R::obj_score);
        CInstance* s = self;
        CInstance* o = other;
        kit::With(s, o, popup.Int(), [&] { kit::EventUser(s, o, 7); });
    }

    if (!kit::Cond(kit::Call(B::audio_is_playing, self, other, R::snd_krumpf))) kit::Set(self, V::alarm, 2, 11);
}
