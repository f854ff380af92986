// The hoppers: one hop every 100 steps from the 50th, three small and a big one, whether or not
// they stand. The jumper stays on its spot facing the player and shows frame 1 in the air; the
// beaked hopper walks like the other walkers and keeps its pace through the hops.
#include "world_enemies/DreamWorld.h"

void qvl_Object_obj_zibbit_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::Start(self, other, {.walks = false, .imageSpeed = 0});
    dream::HopStart(self);
}

void qvl_Object_obj_zibbit_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    dream::Hop(self, true);
}

void qvl_Object_obj_zibbit_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::StandAndFace(self, other);
}

void qvl_Object_obj_zibbit_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

void qvl_Object_obj_flitzo_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::Start(self, other, {});
    dream::HopStart(self);
}

void qvl_Object_obj_flitzo_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    dream::Hop(self, false);
}

void qvl_Object_obj_flitzo_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
