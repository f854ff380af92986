// What defeated enemies leave behind: the squashed pudro and the falling body of a killed enemy.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_stomped_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::gravity, 0.25);
    kit::Set(self, V::alarm, 30, 0);
}

void qvl_Object_obj_stomped_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::instance_destroy, self, other);
}

void qvl_Object_obj_enemy_dead_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::gravity, 0.2);
    kit::Set(self, V::vspeed, -6);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_yscale, -1);
}

// Jumps, falls at most 4 pixels a step and goes once wholly below the room.
void qvl_Object_obj_enemy_dead_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Gt(kit::Get(self, V::vspeed), 4)) kit::Set(self, V::vspeed, 4);
    if (kit::Gt(kit::Get(self, V::bbox_top), kit::Get(self, V::room_height))) kit::Call(B::instance_destroy, self, other);
}
