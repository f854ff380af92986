// The brick hopper: a walker hidden in a brick. It sits still; every 100 steps it winds up (its
// six frames once), turns to the player (left when level with it) and leaps at it 10 steps later,
// then sits where it lands. Without a player it never moves. Any defeat but a spin jump breaks
// the brick: four shards, the crash, and the small walker inside drops out of the level.
#include "enemy_parts/Remains.h"
#include "world_enemies/Breaking.h"

namespace {
constexpr int kRest = 100, kAim = 10;
constexpr double kWindUp = 0.3;
constexpr double kLeap = -7.5, kLeapSpeed = 1.375;
constexpr double kAirGravity = 0.3;
constexpr breaking::Pieces kPieces{{{8, 45}, {8, 60}, {0, 120}, {0, 135}}};

bool Player(CInstance* self, CInstance* other) { return kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)); }
}  // namespace

void qvl_Object_obj_brickpudro_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::alarm, kRest, 0);
}

void qvl_Object_obj_brickpudro_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Player(self, other)) kit::Set(self, V::image_speed, kWindUp);
    else kit::Set(self, V::alarm, kRest, 0);
}

void qvl_Object_obj_brickpudro_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
    if (Player(self, other)) kit::Set(self, V::direct, kit::Le(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x)) ? -1 : 1);
    kit::Set(self, V::alarm, kAim, 1);
}

// Lifted a pixel so the next vertical move finds it airborne.
void qvl_Object_obj_brickpudro_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kLeap);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    kit::Set(self, V::hspeed, kLeapSpeed * kit::Num(self, V::direct));
}

// Landing from a leap starts the rest; landing from a fall (no sideways speed) does not.
void qvl_Object_obj_brickpudro_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (!kit::Eq(kit::Get(self, V::gravity), 0)) {
        kit::Set(self, V::gravity, kAirGravity);
        return;
    }
    if (kit::Ne(kit::Get(self, V::hspeed), 0)) {
        kit::Set(self, V::hspeed, 0);
        kit::Set(self, V::alarm, kRest, 0);
    }
}

void qvl_Object_obj_brickpudro_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Num(self, V::x) + 4).Real();
    const double y = kit::Call(B::round, self, other, kit::Num(self, V::y) + 8).Real();
    remains::StompedBody(self, other, x, y, R::spr_micropudro);
    breaking::Burst(self, other, kPieces, -1);
    kit::Destroy(self, other);
}

// A stomp breaks it like any other defeat.
void qvl_Object_obj_brickpudro_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 0);
}
