// A segment of the fire snake's tail: snapped onto the head's take-off point at each hop, it repeats
// the hop after its own delay and stops where it lands, so the tail follows the head's path. Nothing
// touches it and it touches nothing; only its head ends it.
#include "enemy_parts/Remains.h"

namespace {
constexpr double kHop = -3.85;
constexpr double kAirGravity = 0.15;
}  // namespace

void qvl_Object_obj_firesnake_part_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 100);
    kit::Set(self, V::stomp, -1);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0.15);
}

// The head's own hop, lifted a pixel so the next vertical move finds it airborne.
void qvl_Object_obj_firesnake_part_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kHop);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    kit::Set(self, V::hspeed, kit::Get(self, V::direct));
}

// Walls and the vertical move only: no separation from other enemies, and `direct` stays the head's.
void qvl_Object_obj_firesnake_part_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 3);
    kit::EventUser(self, other, 4);
    if (remains::StandsElseFloats(self, kAirGravity)) kit::Set(self, V::hspeed, 0);
}
