// The boomerang flower's boomerang: a fixed loop on four alarms (up, level, down, back, level again
// at its starting height), through terrain and through enemies, killing the soft ones on its own
// combo; caught by the player once it is back at its starting height.
#include "forms/Projectile.h"
#include "level_runtime/Parents.h"

using namespace parents;

void qvl_Object_obj_boomerang_b_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hitpoint, 0);
    kit::Play(self, other, R::snd_fireball);
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::ready, 0);
    projectile::LoopStart(self);
}

void qvl_Object_obj_boomerang_b_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    projectile::LoopAlarm(self, 0);
}

void qvl_Object_obj_boomerang_b_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    projectile::LoopAlarm(self, 1);
}

void qvl_Object_obj_boomerang_b_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    projectile::LoopAlarm(self, 2);
}

// Back level at its throwing height, and from now on the player may catch it.
void qvl_Object_obj_boomerang_b_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    projectile::LoopAlarm(self, 3);
    kit::Set(self, V::ready, 1);
}

void qvl_Object_obj_boomerang_b_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Destroy(self, other);
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_boomerang_b_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(other, V::hardness, 0)) projectile::ComboHit(self, other);
}

// Caught: only on its way back.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_boomerang_b_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::ready, 1)) return;
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_smoke);
    kit::Destroy(self, other);
}
