// A piece of a broken block: thrown out at 3 px a step in the direction its maker gives it, it falls
// and is gone once out of the room. It touches nothing.
#include "level_runtime/Parents.h"

using namespace parents;

void qvl_Object_obj_shard_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::gravity, 0.3);
    kit::Set(self, V::speed, 3);
    kit::Set(self, V::image_speed, 0.5);
}

void qvl_Object_obj_shard_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Destroy(self, other);
}
