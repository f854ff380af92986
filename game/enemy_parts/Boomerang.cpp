// The boomerang thrower's boomerang: a fixed loop on four alarms (up, level, down, turned back and
// down, then level at exactly its throwing height), through terrain; it hurts the player and flies
// on, and is gone only once it leaves the view. Never mirrored.
#include "enemy_parts/EnemyShot.h"

namespace {

constexpr int kClimb = 32, kCruise = 40, kLeg = 16;  // steps, each link armed by the one before

}  // namespace

void qvl_Object_obj_boomerang_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::vspeed, -1);
    kit::Set(self, V::alarm, kClimb, 0);
}

void qvl_Object_obj_boomerang_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::alarm, kCruise, 1);
}

void qvl_Object_obj_boomerang_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 1);
    kit::Set(self, V::alarm, kLeg, 2);
}

void qvl_Object_obj_boomerang_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, -kit::Num(self, V::hspeed));
    kit::Set(self, V::alarm, kLeg, 3);
}

// The climb and the dips need not cancel to the pixel: the return leg is put at the throwing height.
void qvl_Object_obj_boomerang_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::y, kit::Get(self, V::ystart));
}

void qvl_Object_obj_boomerang_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::EndOutsideView(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_boomerang_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}
