// The spinning platform: rests as a flat platform for a while, then spins ten turns, dropping what
// stands on it and flinging the player away from its centre, and rests again. While it rests a plain
// top-solid strip along its middle row carries the player; the strip is not culled with it.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kRest = 100;
constexpr double kSpinSpeed = 0.5;
constexpr int kTurns = 9;  // turns still to go after the first
constexpr double kFling = 3;
constexpr double kCentre = 24;  // the sprite's centre column, right of x

void Rest(CInstance* self, CInstance* other) {
    const int strip = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solidtop);
    kit::Set(self, V::myspin, strip);
    kit::SetOf(strip, V::mask_index, R::spr_spinmask);
}

}  // namespace

void qvl_Object_obj_platformspin_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Rest(self, other);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::alarm, kRest, 0);
    kit::Set(self, V::spintimes, kTurns);
}

void qvl_Object_obj_platformspin_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::With(self, other, kit::Get(self, V::myspin).Int(), [&] { kit::Destroy(self, other); });
    kit::Set(self, V::image_speed, kSpinSpeed);
}

// Every step of overlap while it spins; the player's y is its top, so one on the platform goes up.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_platformspin_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::image_speed), kSpinSpeed)) return;
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    kit::Set(other, V::hspeed, kit::Gt(kit::Get(other, V::x), x + kCentre) ? kFling : -kFling);
    kit::Set(other, V::vspeed, kit::Gt(kit::Get(other, V::y), y) ? kFling : -kFling);
    kit::Set(other, V::jumpnow, 2);
}

// One turn done: after the last, back to rest on the flat frame with a new strip.
void qvl_Object_obj_platformspin_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::spintimes), 0)) {
        kit::Set(self, V::spintimes, kit::Num(self, V::spintimes) - 1);
        return;
    }
    Rest(self, other);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
    kit::Set(self, V::spintimes, kTurns);
    kit::Set(self, V::alarm, kRest, 0);
}
