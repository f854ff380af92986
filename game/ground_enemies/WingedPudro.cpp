// The winged pudro (orvippa) walks as a pudro and every cycle hops short, high and short again; a
// stomp tears its wings off and leaves a pudro walking on. The parachute round pudro sinks from
// where it was placed, lands on the first thing it can stand on, turns to the player and becomes a
// walking round pudro 8 steps later.
#include "ground_enemies/GroundEnemy.h"

using namespace ground;

namespace {

constexpr int kCycle = 100;  // from the start of the last hop to the next cycle
constexpr double kHop = -3, kHighJump = -5;
constexpr int kTurnInto = 8;  // steps from landing to walking

// The spot a landing or a stomp leaves: `object` at (x, y) walking at `hspeed`.
void BecomeWalker(CInstance* self, CInstance* other, int object, double hspeed) {
    const int walker = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), object);
    kit::SetOf(walker, V::hspeed, hspeed);
    kit::Destroy(self, other);
}

}  // namespace

// ---- Orvippa ----

void qvl_Object_obj_orvippa_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    WalkerStart(self);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::jumptype, 0);
    kit::Set(self, V::alarm, kCycle, 0);
}

// The first hop, lifted a pixel so that the next ground test finds it airborne.
void qvl_Object_obj_orvippa_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kHop);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    kit::Set(self, V::sprite_index, R::spr_orvippa2);
    kit::Set(self, V::jumptype, 1);
}

// Each landing moves the cycle on: a high jump after the first hop, a short hop after it (which
// times the next cycle), the wings folded after that. Walls and other enemies turn it in the air.
void qvl_Object_obj_orvippa_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (!kit::Eq(kit::Get(self, V::gravity), 0)) return;
    const kit::Value phase = kit::Get(self, V::jumptype);
    if (kit::Eq(phase, 3)) {
        kit::Set(self, V::jumptype, 0);
        kit::Set(self, V::sprite_index, R::spr_orvippa);
    } else if (kit::Eq(phase, 2)) {
        kit::Set(self, V::vspeed, kHop);
        kit::Set(self, V::jumptype, 3);
        kit::Set(self, V::alarm, kCycle, 0);
    } else if (kit::Eq(phase, 1)) {
        kit::Set(self, V::vspeed, kHighJump);
        kit::Set(self, V::jumptype, 2);
    }
}

// Stomped: a pudro in its place, moving as it moved.
void qvl_Object_obj_orvippa_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    BecomeWalker(self, other, R::obj_pudro, kit::Num(self, V::hspeed));
}

// ---- Parachute round pudro ----

void qvl_Object_obj_roundpudro_parachute_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::vspeed, 0.5);
    kit::Set(self, V::image_speed, 0.1);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::ready, 0);
}

// Replaces the parent's: no gravity, walls or keeping apart while it sinks; only the fall out.
void qvl_Object_obj_roundpudro_parachute_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Gt(kit::Get(self, V::bbox_top), kit::Get(self, V::room_height))) kit::Destroy(self, other);
}

// Rests on top of whatever it can stand on, in every step it touches it.
static_assert(R::obj_solidtop == 14);
void qvl_Object_obj_roundpudro_parachute_Collision_14(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::y, kit::Num(other, V::y) - 16);
    kit::EventUser(self, other, 15);
}

// A slope stops it where it touched.
static_assert(R::obj_slopeparent == 330);
void qvl_Object_obj_roundpudro_parachute_Collision_330(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 15);
}

// Landed, once: still, facing the player (right when level), round pudro to be.
void qvl_Object_obj_roundpudro_parachute_Other_25(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::ready), 0)) return;
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::alarm, kTurnInto, 0);
    kit::Set(self, V::sprite_index, R::spr_roundpudro);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_xscale, PlayerFrom(self, other, kit::Num(self, V::x)) ? 1 : -1);
}

void qvl_Object_obj_roundpudro_parachute_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    BecomeWalker(self, other, R::obj_roundpudro, kit::Num(self, V::image_xscale) / 2);
}
