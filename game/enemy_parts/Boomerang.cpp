// The boomerang thrower's boomerang: a fixed loop on four alarms (up, level, down, turned back and
// down, then level at exactly its throwing height), through terrain; it hurts the player and flies
// on, and is gone only once it leaves the view. Never mirrored.
#include "enemy_parts/EnemyShot.h"
#include "forms/Projectile.h"

void qvl_Object_obj_boomerang_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.3);
    projectile::LoopStart(self);
}

void qvl_Object_obj_boomerang_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    projectile::LoopAlarm(self, 0);
}

void qvl_Object_obj_boomerang_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    projectile::LoopAlarm(self, 1);
}

void qvl_Object_obj_boomerang_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    projectile::LoopAlarm(self, 2);
}

void qvl_Object_obj_boomerang_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    projectile::LoopAlarm(self, 3);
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
