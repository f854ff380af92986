// The touch-started platform: rests until the player stands on it, then travels at one pixel a step
// along the markers from its start heading; an end marker stops it, and a second later it sinks out
// of the room, carrying whoever stands on it.
#include "mechanisms/Markers.h"
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kSink = 0.05;
constexpr double kMostSink = 1.5;

}  // namespace

void qvl_Object_obj_platform_touch_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchRoomStart(self, other);
}

static_assert(R::obj_up == 538);
void qvl_Object_obj_platform_touch_Collision_538(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchReact(self, other, R::obj_up);
}
static_assert(R::obj_down == 539);
void qvl_Object_obj_platform_touch_Collision_539(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchReact(self, other, R::obj_down);
}
static_assert(R::obj_left == 540);
void qvl_Object_obj_platform_touch_Collision_540(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchReact(self, other, R::obj_left);
}
static_assert(R::obj_right == 541);
void qvl_Object_obj_platform_touch_Collision_541(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchReact(self, other, R::obj_right);
}
static_assert(R::obj_endmarker == 542);
void qvl_Object_obj_platform_touch_Collision_542(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchReact(self, other, R::obj_endmarker);
}
static_assert(R::obj_speedmarker == 543);
void qvl_Object_obj_platform_touch_Collision_543(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TouchReact(self, other, R::obj_speedmarker);
}

// A second after the end marker stopped it.
void qvl_Object_obj_platform_touch_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::gravity, kSink);
}

// The start comes before the carry, so a player landing on it rides in the same step. A stopped
// platform never starts again; a speed marker it rests on can still move it.
void qvl_Object_obj_platform_touch_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value type = kit::Get(self, V::type);
    if (kit::Lt(type, 4) && kit::Eq(kit::Get(self, V::speed), 0) && mechanisms::StoodOn(self, other, R::obj_vorlo)) {
        static constexpr double kHeading[] = {0, 90, 270, 180};
        kit::Set(self, V::speed, 1);
        kit::Set(self, V::direction, kHeading[type.Int() & 3]);
    }
    if (kit::Eq(type, 4)) mechanisms::CapFall(self, kMostSink);
    mechanisms::Ride(self, other, mechanisms::DefaultRide());
}

void qvl_Object_obj_platform_touch_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}
