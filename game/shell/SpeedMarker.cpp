// The speed marker: one pixel a step until a text modifier on its cell gives another number.
#include "kit/Kit.h"
#include "qvl_module.h"

void qvl_Object_obj_speedmarker_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::setspeed, 1);
}
