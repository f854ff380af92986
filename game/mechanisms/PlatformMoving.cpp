// The moving platform: a three-cell plank that drifts where direction markers push it, or circles
// for ever from a turning marker, wraps through the room's top and bottom, and carries the player.
#include "mechanisms/Markers.h"
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_platform_moving_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::type, 0);
}

void qvl_Object_obj_platform_moving_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TurningRoomStart(self, other);
}

static_assert(R::obj_up == 538);
void qvl_Object_obj_platform_moving_Collision_538(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_up);
}

static_assert(R::obj_down == 539);
void qvl_Object_obj_platform_moving_Collision_539(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_down);
}

static_assert(R::obj_left == 540);
void qvl_Object_obj_platform_moving_Collision_540(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_left);
}

static_assert(R::obj_right == 541);
void qvl_Object_obj_platform_moving_Collision_541(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_right);
}

// Turn first, then wrap, then carry: the rider goes with the position after the wrap, so a platform
// that wraps leaves its rider behind.
void qvl_Object_obj_platform_moving_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::Turn(self);
    kit::Call(B::move_wrap, self, other, 0, 1, 16);
    mechanisms::Ride(self, other, mechanisms::DefaultRide());
}
