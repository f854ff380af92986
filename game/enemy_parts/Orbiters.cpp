// Parts that circle a fixed centre: a fire bar's balls, a ball and chain's links and the spinning
// disc's faded trail. Each turns its direction by the same angle every step (`orbit::Turn`, which the
// hazards' moving centres share) and lets the built-in motion carry it on at the speed its creator
// gave, so a part started above the centre at distance d with speed d / 32 runs on a circle of about
// radius d, and the parts of one bar stay in line.
// `ready` 1 turns clockwise on screen, anything else anticlockwise. None of them is an enemy.
#include "enemy_parts/EnemyShot.h"
#include "enemy_parts/Orbit.h"

void qvl_Object_obj_spindral_path_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::image_alpha, 0.25);
}

void qvl_Object_obj_spindral_path_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    orbit::Turn(self);
}

void qvl_Object_obj_firebarball_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.3);
}

void qvl_Object_obj_firebarball_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    orbit::Turn(self);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_firebarball_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}

void qvl_Object_obj_chains_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 1);
}

void qvl_Object_obj_chains_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    orbit::Turn(self);
}
