// The frozen enemy pulled up: carried upside down over the player's head (the carry parent holds
// and throws it), then thrown it moves against the terrain and shatters at the first wall or
// landing, bouncing off the enemies it knocks out on the way. It never melts.
#include "enemy_parts/Remains.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kFlipped = 16;  // the flipped picture lies this far above the block's position

}  // namespace

void qvl_Object_obj_frozenenemy_pickup_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    remains::CarriedUpsideDown(self);
}

// Not the carry parent's flight through terrain: thrown, it moves as the physics parent moves
// things. An enemy knocked out halves hspeed in the collisions, so the next step starts from the
// halved value and sees no wall.
void qvl_Object_obj_frozenenemy_pickup_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::held, 1)) return;
    kit::Set(self, V::prevhspeed, kit::Get(self, V::hspeed));
    kit::EventUser(self, other, 3);
    kit::EventUser(self, other, 4);
    if (kit::Ne(kit::Get(self, V::hspeed), kit::Get(self, V::prevhspeed)) || Is(self, V::gravity, 0))
        kit::EventUser(self, other, 0);
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Destroy(self, other);
}

// From 16 px above its position whatever its size, where the big block's shards start too.
void qvl_Object_obj_frozenenemy_pickup_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    remains::ShatterIce(self, other, kit::Num(self, V::x), kit::Num(self, V::y) - kFlipped);
}
