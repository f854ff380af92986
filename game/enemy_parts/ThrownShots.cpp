// Shots thrown by airship and world enemies that hurt the player and fly on through everything
// until they leave the view: the korrip's wrench (rising, then pulled down in a long flat arc) and
// the puffnik's ball. Neither is mirrored; the thrower gives the sideways speed.
#include "enemy_parts/EnemyShot.h"

void qvl_Object_obj_wrench_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, -1);
    kit::Set(self, V::gravity, 0.01);
    kit::Set(self, V::image_speed, 0.5);
}

void qvl_Object_obj_wrench_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::EndOutsideView(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_wrench_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}

// No Create: a ball made without a speed stands where it was made.
void qvl_Object_obj_puffnikball_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::EndOutsideView(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_puffnikball_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}
