// The bomb walker pulled up: the lit bomb in the player's hands, upside down like every pulled-up
// enemy; its maker gives it the walker's facing. Carried, it is harmless; thrown, it blows up at the
// first wall, on landing, or on an enemy an attack can kill, and the blast does the killing.
#include "enemy_parts/Remains.h"
#include "level_runtime/Parents.h"

namespace {
void Blast(CInstance* self, CInstance* other) {
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_explosion);
    kit::Destroy(self, other);
}
}  // namespace

void qvl_Object_obj_bombguyup_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    remains::CarriedUpsideDown(self);
}

// Thrown: the walls and the vertical move of any physics object; a wall turning it back or the
// ground stopping it sets it off.
void qvl_Object_obj_bombguyup_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::held), 1)) return;
    kit::Set(self, V::prevhspeed, kit::Get(self, V::hspeed));
    kit::EventUser(self, other, 3);
    kit::EventUser(self, other, 4);
    if (kit::Ne(kit::Get(self, V::hspeed), kit::Get(self, V::prevhspeed)) || kit::Eq(kit::Get(self, V::gravity), 0))
        Blast(self, other);
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_bombguyup_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::held), 1) && kit::Lt(kit::Get(other, V::hardness), parents::kHard)) Blast(self, other);
}
