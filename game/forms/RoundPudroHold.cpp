// The stunned round pudro: a carried item that animates and has no hit points.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_roundpudro_hold_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::hitpoint, 0);
}
