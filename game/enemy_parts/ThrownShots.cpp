// The shooters' ball: it has no Create, so it moves only at the speed its shooter writes and a ball
// nobody gave a speed stands still. Terrain does not stop it and touching the player does not use
// it up; it ends only outside the view.
#include "enemy_parts/Remains.h"

void qvl_Object_obj_puffnikball_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Destroy(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_puffnikball_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::With(self, other, kit::kOther, [&] { kit::EventUser(self, other, 0); });
}
