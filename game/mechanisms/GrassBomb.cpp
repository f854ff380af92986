// The grass bomb carried over the player's head: its fuse burns whether it is held or thrown, quiet
// for 100 steps, flashing for 100 more, then the blast. What a thrown bomb does on walls, floors and
// enemies is still to come; for now it flies and falls as any carried item.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_grassbomb_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::alarm, 100, 0);
}

void qvl_Object_obj_grassbomb_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::alarm, 100, 1);
}

void qvl_Object_obj_grassbomb_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::Num(self, V::x) - 8, kit::Num(self, V::y), R::obj_explosion);
    kit::Destroy(self, other);
}
