// An enemy frozen by an ice ball: a hard block of ice that shatters when defeated. Its shape
// (user event 15) and its shards come with the frozen block's own behaviour.
#include "level_runtime/Parents.h"

using namespace parents;

void qvl_Object_obj_enemy_frozen_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::hardness, 2);
}

void qvl_Object_obj_enemy_frozen_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_bump);
    kit::Play(self, other, R::snd_shatter);
    kit::Destroy(self, other);
}
