// The moving saw: a block with a blade standing on it that drifts on direction markers or circles
// from a turning marker. The blade hurts a player in the 28 rows over the block; the block carries a
// player standing on it (who is hurt all the same) and shoves one beside it.
#include "mechanisms/Markers.h"
#include "mechanisms/RopeLift.h"
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_movingsaw_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::type, 0);
    kit::Set(self, V::alarm, ropelift::kEngineClock, 0);
}

void qvl_Object_obj_movingsaw_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TurningRoomStart(self, other);
}

static_assert(R::obj_up == 538);
void qvl_Object_obj_movingsaw_Collision_538(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_up);
}
static_assert(R::obj_down == 539);
void qvl_Object_obj_movingsaw_Collision_539(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_down);
}
static_assert(R::obj_left == 540);
void qvl_Object_obj_movingsaw_Collision_540(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_left);
}
static_assert(R::obj_right == 541);
void qvl_Object_obj_movingsaw_Collision_541(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_right);
}

// The blade before the ride: a player standing on the block is hurt and carried in one end step.
void qvl_Object_obj_movingsaw_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::Turn(self);
    const double y = kit::Num(self, V::y);
    const kit::Value hit = kit::Call(B::collision_rectangle, self, other, kit::Get(self, V::bbox_left), y - 28,
                                     kit::Get(self, V::bbox_right), y - 1, R::obj_vorlo, 0, 0);
    if (kit::Ne(hit, kit::kNoone)) kit::With(self, other, R::obj_vorlo, [&] { kit::EventUser(self, other, 0); });
    mechanisms::Ride(self, other, mechanisms::DefaultRide());
    mechanisms::Shove(self, other, R::obj_vorlo);
}

void qvl_Object_obj_movingsaw_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ropelift::Engine(self, other, kit::kNoone);
    kit::Set(self, V::alarm, ropelift::kEngineClock, 0);
}
