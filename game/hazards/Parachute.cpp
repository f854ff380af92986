// The parachuting bomb: drifts down at a steady half pixel, lands on the first floor or slope it
// touches, turns to the player's side and, 8 steps later, is a walking cannon bomb going that way.
// While it floats it is an ordinary enemy to the player.
#include "hazards/Hazards.h"

namespace {
constexpr double kDrift = 0.5;
constexpr int kFuse = 8;
}  // namespace

void qvl_Object_obj_fusko_parachute_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::vspeed, kDrift);
    kit::Set(self, V::image_speed, 0.1);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::ready, 0);
}

// Its own step: none of the parents' walking, gravity or walls. Gone once it has fallen out of the room.
void qvl_Object_obj_fusko_parachute_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Gt(kit::Get(self, V::bbox_top), kit::Get(self, V::room_height))) kit::Destroy(self, other);
}

// A slope lands it where it touched.
static_assert(R::obj_slopeparent == 330);
void qvl_Object_obj_fusko_parachute_Collision_330(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 15);
}

// Any floor, one-way or full (cannons and other solid things included), sets it on the touched
// instance's top, in every step of contact: it keeps being set there while it waits.
static_assert(R::obj_solidtop == 14);
void qvl_Object_obj_fusko_parachute_Collision_14(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::y, kit::Num(other, V::y) - 16);
    kit::EventUser(self, other, 15);
}

// The landing, once: the bomb without its parachute, still, facing the player's side (left
// without a player); that facing is the way the cannon bomb will walk.
void qvl_Object_obj_fusko_parachute_Other_25(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!parents::Is(self, V::ready, 0)) return;
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::alarm, kFuse, 0);
    kit::Set(self, V::sprite_index, R::spr_cannonbomb);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_xscale, ground::PlayerFrom(self, other, kit::Num(self, V::x)) ? 1 : -1);
}

void qvl_Object_obj_fusko_parachute_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int bomb = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_cannonbomb);
    kit::SetOf(bomb, V::hspeed, kit::Get(self, V::image_xscale));
    kit::Destroy(self, other);
}
