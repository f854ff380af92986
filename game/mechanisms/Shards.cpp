// A shard of something broken: thrown off in the direction its maker gives it, it falls in an arc
// and is gone once it leaves the room.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_shard_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::gravity, 0.3);
    kit::Set(self, V::speed, 3);
    kit::Set(self, V::image_speed, 0.5);
}

void qvl_Object_obj_shard_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::instance_destroy, self, other);
}
