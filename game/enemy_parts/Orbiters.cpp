// The parts of the rotating hazards: a fire bar's balls, the ball-and-chain's links and the
// spinning disc's trail. Each is made by its centre, which writes its sense and speed right after
// its Create, and from then on turns on its own.
#include "enemy_parts/Orbit.h"
#include "qvl_resources.h"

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
    CInstance* player = other;
    CInstance* ball = self;
    kit::EventUser(player, ball, 0);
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

void qvl_Object_obj_spindral_path_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::image_alpha, 0.25);
}

void qvl_Object_obj_spindral_path_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    orbit::Turn(self);
}
