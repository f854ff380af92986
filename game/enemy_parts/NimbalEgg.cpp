// What the cloud riders leave: the egg they throw, which hatches a spiked walker where it first
// stands (the ball kind bounces on every landing instead, for as long as it lives), and the ticker
// a beaten rider leaves, which brings the same kind back with the same zone while the level's music
// still plays.
#include "enemy_parts/Remains.h"

namespace {
constexpr double kToss = -4;
constexpr double kEggGravity = 0.2;
constexpr double kWalkerOffset = 8;  // the walker's origin is its middle, the egg's its left edge
constexpr double kRespawn = 1000;
}  // namespace

void qvl_Object_obj_nimbal_egg_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 1);
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::vspeed, kToss);
}

// Lifted a pixel off the ground so the next vertical move finds the ball airborne.
void qvl_Object_obj_nimbal_egg_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (!remains::StandsElseFloats(self, kEggGravity)) return;
    if (kit::Eq(kit::Get(self, V::sprite_index), R::spr_nimbal_ball)) {
        kit::Set(self, V::vspeed, kToss);
        kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    } else {
        remains::BecomeAt(self, other, R::obj_quenek, kWalkerOffset);
    }
}

void qvl_Object_obj_nimbalticker_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, kRespawn, 0);
}

// Once the level has stopped its music (or there is no level at all) the rider stays beaten; the
// ticker then idles until the room ends.
void qvl_Object_obj_nimbalticker_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::GetOf(R::obj_levelmanager, V::musicdisabled), 0)) return;
    const int rider = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y),
                                  static_cast<int>(kit::Num(self, V::mynimbal)));
    kit::SetOf(rider, V::xmin, kit::Get(self, V::xmin));
    kit::SetOf(rider, V::xmax, kit::Get(self, V::xmax));
    kit::Destroy(self, other);
}
