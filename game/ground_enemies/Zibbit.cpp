// The red zibbit stays on its spot facing the player and hops every 100 steps from the 50th, three
// low hops and a high one, standing or not; frame 1 shows from the hop until it lands. It never
// walks. Falling, landing, contact and defeat are the parent's.
#include "ground_enemies/GroundEnemy.h"

void qvl_Object_obj_zibbit_red_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ground::EnemyStart(self);
    kit::Set(self, V::image_speed, 0);
    ground::HopStart(self);
}

void qvl_Object_obj_zibbit_red_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ground::Hop(self, true);
}

void qvl_Object_obj_zibbit_red_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::StandAndFace(self, other);
}

void qvl_Object_obj_zibbit_red_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
