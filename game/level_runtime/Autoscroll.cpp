// The autoscroller: the camera's target in an autoscrolling section. It travels by itself along a
// course of path markers, and while it scrolls the player may not rise far above the view, is
// crushed when a view edge pins it against a wall, and dies when it drops below the view.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kStartSpeed = 0.5;
constexpr double kHeadroom = 48;   // how far above the view the player may rise
constexpr double kNoCheckpoint = -4;

// The dying player appears at (x, y) and the player goes.
void Crush(CInstance* self, CInstance* other, double x, double y) {
    kit::Create(self, other, x, y, R::obj_deadvorlo);
    kit::With(self, other, R::obj_vorlo, [&] { kit::Destroy(self, other); });
}

// A solid on the upright line at x from the player's head to its feet.
bool WallAt(CInstance* self, CInstance* other, double x, double top, double bottom) {
    return Rect(self, other, x, top, x, bottom, R::obj_solid, true);
}

}  // namespace

// An attempt resuming at a checkpoint plays the section without the autoscroll (and keeps a
// one-way scroll); otherwise an autoscrolling section never scrolls one way.
void qvl_Object_obj_autoscroll_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::speed, kStartSpeed);
    if (kit::Eq(kit::GetGlobal(V::vorlostart), 0) && kit::Ne(kit::GetGlobal(V::checkpoint_x), kNoCheckpoint)) {
        kit::Destroy(self, other);
        return;
    }
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_classicscroll)))
        kit::With(self, other, R::obj_classicscroll, [&] { kit::Destroy(self, other); });
}

void qvl_Object_obj_autoscroll_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
        // The player is dying: the course stops for good.
        if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_deadvorlo))) kit::Set(self, V::speed, 0);
        return;
    }
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    const double vw = kit::Get(self, V::view_wview, 0).Real(), vh = kit::Get(self, V::view_hview, 0).Real();
    if (kit::Lt(kit::GetOf(R::obj_vorlo, V::y), vy - kHeadroom)) kit::SetOf(R::obj_vorlo, V::y, vy - kHeadroom);
    if (!kit::Eq(kit::GetOf(R::obj_levelmanager, V::barrier), 0)) return;
    const double x = kit::GetOf(R::obj_vorlo, V::x).Real(), y = kit::GetOf(R::obj_vorlo, V::y).Real();
    const double top = kit::GetOf(R::obj_vorlo, V::bbox_top).Real();
    if (x < vx + 6 && WallAt(self, other, x + 5, top + 2, y + 30)) {
        Crush(self, other, vx + 8, y);
    } else if (x > vx + vw - 6 && WallAt(self, other, x - 5, top + 2, y + 30)) {
        Crush(self, other, vx + vw - 8, y);
    } else if (top > vy + vh) {
        Crush(self, other, x, vy + vh - 32);
    }
}

// The course's markers act in every step of overlap, so the autoscroller turns as soon as its box
// first touches one.
static_assert(R::obj_up == 538);
static_assert(R::obj_down == 539);
static_assert(R::obj_left == 540);
static_assert(R::obj_right == 541);
static_assert(R::obj_endmarker == 542);
void qvl_Object_obj_autoscroll_Collision_538(CInstance* self, CInstance*) { QVL_TRACE(); kit::Set(self, V::direction, 90); }
void qvl_Object_obj_autoscroll_Collision_539(CInstance* self, CInstance*) { QVL_TRACE(); kit::Set(self, V::direction, 270); }
void qvl_Object_obj_autoscroll_Collision_540(CInstance* self, CInstance*) { QVL_TRACE(); kit::Set(self, V::direction, 180); }
void qvl_Object_obj_autoscroll_Collision_541(CInstance* self, CInstance*) { QVL_TRACE(); kit::Set(self, V::direction, 0); }
void qvl_Object_obj_autoscroll_Collision_542(CInstance* self, CInstance*) { QVL_TRACE(); kit::Set(self, V::speed, 0); }
static_assert(R::obj_speedmarker == 543);
void qvl_Object_obj_autoscroll_Collision_543(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::speed, kit::Get(other, V::setspeed));
}
static_assert(R::obj_clockwise == 544);
static_assert(R::obj_cclockwise == 545);
static_assert(R::obj_clockwiseb == 546);
static_assert(R::obj_cclockwiseb == 547);
void qvl_Object_obj_autoscroll_Collision_544(CInstance* self, CInstance*) { QVL_TRACE(); kit::Set(self, V::direction, 45); }
void qvl_Object_obj_autoscroll_Collision_545(CInstance* self, CInstance*) { QVL_TRACE(); kit::Set(self, V::direction, 135); }
void qvl_Object_obj_autoscroll_Collision_546(CInstance* self, CInstance*) { QVL_TRACE(); kit::Set(self, V::direction, 225); }
void qvl_Object_obj_autoscroll_Collision_547(CInstance* self, CInstance*) { QVL_TRACE(); kit::Set(self, V::direction, 315); }
