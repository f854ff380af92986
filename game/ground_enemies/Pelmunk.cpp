// The pelmunk patrols a climbable column: up slowly to its top end, down twice as fast to its
// bottom end, and again. It has none of the walkers' step (no gravity, no walls, no keeping
// apart): off anything climbable it turns every step and creeps down through the terrain until
// the culling takes it. Contact and defeat are the parent's.
#include "ground_enemies/GroundEnemy.h"

void qvl_Object_obj_pelmunk_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ground::EnemyStart(self);
    kit::Set(self, V::direct, 1);
    kit::Set(self, V::image_speed, 0.15);
    ground::ClimbStart(self);
}

// Replaces the parent's.
void qvl_Object_obj_pelmunk_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::ClimbTurn(self, other);
}

void qvl_Object_obj_pelmunk_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::ClimberDraw(self, other);
}
