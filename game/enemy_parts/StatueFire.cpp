// The statue's flame: flies left at 1 pixel a step through everything, hurts the player it
// touches and flies on, and ends off view. The classic grothmar breathes it in its own sprite,
// mirrored by image_xscale: that changes the look and the box, never the flight.
#include "enemy_parts/EnemyShot.h"

void qvl_Object_obj_grothmarstatue_fire_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, -1);
    kit::Set(self, V::image_speed, 0.15);
}

void qvl_Object_obj_grothmarstatue_fire_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::EndOutsideView(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_grothmarstatue_fire_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}
