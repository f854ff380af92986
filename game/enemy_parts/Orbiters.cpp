// Parts that circle a fixed centre: a fire bar's balls, a ball and chain's links and the spinning
// disc's faded trail. Each turns its direction by the same angle every step and lets the built-in
// motion carry it on at the speed its creator gave, so a part started above the centre at distance
// d with speed d / 32 runs on a circle of about radius d, and the parts of one bar stay in line.
// `ready` 1 turns clockwise on screen, anything else anticlockwise. None of them is an enemy.
#include "enemy_parts/EnemyShot.h"

namespace {

constexpr double kTurn = 1.7925;  // degrees per step: a lap in about 200.8 steps

void Turn(CInstance* self) {
    const double turn = kit::Eq(kit::Get(self, V::ready), 1) ? -kTurn : kTurn;
    kit::Set(self, V::direction, kit::Num(self, V::direction) + turn);
}

}  // namespace

void qvl_Object_obj_spindral_path_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::image_alpha, 0.25);
}

void qvl_Object_obj_spindral_path_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Turn(self);
}

void qvl_Object_obj_firebarball_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.3);
}

void qvl_Object_obj_firebarball_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Turn(self);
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
    Turn(self);
}
