// The touch-started rope lift: a rope lift that waits on its cell until the player climbs its rope,
// then travels straight on at one pixel a step along the markers; a speed marker changes its pace,
// an end marker stops it for good. It keeps the plain lift's drawing and rope.
#include "mechanisms/Markers.h"
#include "mechanisms/RopeLift.h"
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_movingrope_touch_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ropelift::HangRope(self, other);
}

void qvl_Object_obj_movingrope_touch_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ropelift::FitRope(self, other);
    mechanisms::TouchRoomStart(self, other);
}

// The rope marks a climb in the collision phase, so the start comes in the step after it. Only this
// start sets the engine going: a lift a speed marker moves stays silent.
void qvl_Object_obj_movingrope_touch_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    const kit::Value type = kit::Get(self, V::type);
    if (!kit::Lt(type, 4) || !kit::Eq(kit::Get(self, V::speed), 0)) return;
    if (!kit::Eq(kit::GetOf(kit::Get(self, V::rope).Int(), V::ison), 1)) return;
    static constexpr double kHeading[] = {0, 90, 270, 180};
    kit::Set(self, V::speed, 1);
    kit::Set(self, V::alarm, ropelift::kEngineClock, 0);
    kit::Set(self, V::direction, kHeading[type.Int() & 3]);
}

static_assert(R::obj_up == 538);
void qvl_Object_obj_movingrope_touch_Collision_538(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchReact(self, other, R::obj_up);
}
static_assert(R::obj_down == 539);
void qvl_Object_obj_movingrope_touch_Collision_539(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchReact(self, other, R::obj_down);
}
static_assert(R::obj_left == 540);
void qvl_Object_obj_movingrope_touch_Collision_540(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchReact(self, other, R::obj_left);
}
static_assert(R::obj_right == 541);
void qvl_Object_obj_movingrope_touch_Collision_541(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchReact(self, other, R::obj_right);
}
// Stopped, it just hangs there: the engine's pending beat is its last.
static_assert(R::obj_endmarker == 542);
void qvl_Object_obj_movingrope_touch_Collision_542(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchReact(self, other, R::obj_endmarker, false);
}
static_assert(R::obj_speedmarker == 543);
void qvl_Object_obj_movingrope_touch_Collision_543(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchReact(self, other, R::obj_speedmarker);
}

void qvl_Object_obj_movingrope_touch_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ropelift::Follow(self, other);
    mechanisms::Ride(self, other, mechanisms::DefaultRide());
    mechanisms::Shove(self, other, R::obj_vorlo);
}

// The engine beats once per cell of travel at any speed, and falls silent once the lift stops.
void qvl_Object_obj_movingrope_touch_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ropelift::Engine(self, other, kit::Get(self, V::rope).Int());
    const kit::Value speed = kit::Get(self, V::speed);
    if (kit::Ne(speed, 0)) kit::Set(self, V::alarm, ropelift::kEngineClock / speed.Real(), 0);
}
