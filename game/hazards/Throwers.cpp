// The throwers: four ground enemies that pace on a short beat, face the player, throw on a fixed
// rhythm while they stand and jump every 150 steps, through rows of blocks above or under them.
// One behaviour, driven by each member's record; the handlers only pick the record.
#include "ground_enemies/GroundEnemy.h"
#include "hazards/Hazards.h"

using parents::Is;

namespace {

struct Member {
    int normal;         // the walking sprite
    int pose;           // shown for the 25 steps of a throw
    bool throwsFirst;   // the shot leaves as the pose starts (else as it ends, after the wind-up)
    int shot;           // the projectile
    double spawnX;      // where the shot is made, from x (y is the thrower's own)
    double launch;      // the shot's hspeed per unit of facing
    bool mirrorsShot;   // the shot is drawn facing the thrower's way
    int sound;          // played with the shot; -1 none (the fire makes its own)
    int rest;           // steps from the end of one throw to the next start
    double above;       // how far over the box's top the high-jump test looks: 55 px over the bottom for all
    bool heavy;         // the landing thump after a jump, and drawn from its centred origin
};

const Member kHammer{R::spr_hammerzenk, R::spr_hammerzenk_throw, false, R::obj_zenkhammer, 8, 1.5, false, R::snd_hammer, 75, 40, false};
const Member kFire{R::spr_firezenk, R::spr_firezenk_spit, true, R::obj_zenkfire, 8, 3, true, -1, 75, 40, false};
const Member kBoomerang{R::spr_boomerangzenk, R::spr_boomerangzenk_throw, false, R::obj_boomerang, 0, 1.5, false, R::snd_hammer, 100, 40, false};
const Member kBrunt{R::spr_bruntzenk, R::spr_bruntzenk_throw, false, R::obj_zenkhammer, 0, 1.5, false, R::snd_hammer, 75, 24, true};

constexpr int kWalkBeat = 70, kJumpBeat = 150, kFirstThrow = 25, kPose = 25;
// Whole jumps: the high jump passes up through the row above, floors ignored from +2 to +16; a
// thrower on a block row sinks through it from +28 to +45.
constexpr double kHop = -4, kHighJump = -7;
constexpr int kUpFrom = 2, kUpUntil = 16, kDownFrom = 28, kDownUntil = 45;

void SetAlarm(CInstance* self, int n, int steps) { kit::Set(self, V::alarm, steps, n); }

void Create(CInstance* self, const Member& m) {
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::hspeed, -0.5);
    SetAlarm(self, 0, kWalkBeat);
    SetAlarm(self, 1, kJumpBeat);
    SetAlarm(self, 2, kFirstThrow);
    kit::Set(self, V::throughsolid, 0);
    if (m.heavy) kit::Set(self, V::ready, 0);
}

// The walk turns on its own beat, whatever the walls and the facing.
void Walk(CInstance* self) {
    kit::Set(self, V::hspeed, -kit::Num(self, V::hspeed));
    SetAlarm(self, 0, kWalkBeat);
}

// A block crossing the box's width on the row `y`.
bool BlockAcross(CInstance* self, CInstance* other, double y) {
    const parents::Box b = parents::BoxOf(self);
    return kit::Cond(parents::Find(self, other, b.l, y, b.r, y, R::obj_blockparent, false));
}

void Jump(CInstance* self, CInstance* other, const Member& m) {
    if (BlockAcross(self, other, kit::Num(self, V::bbox_top) - m.above)) {
        kit::Set(self, V::vspeed, kHighJump);
        SetAlarm(self, 4, kUpFrom);
        SetAlarm(self, 5, kUpUntil);
    } else {
        kit::Set(self, V::vspeed, kHop);
    }
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    kit::Set(self, V::gravity, parents::kGravity);
    // Underfoot is looked for from the lifted box.
    if (BlockAcross(self, other, kit::Num(self, V::bbox_bottom) + 8)) {
        SetAlarm(self, 4, kDownFrom);
        SetAlarm(self, 5, kDownUntil);
    }
    if (m.heavy) kit::Set(self, V::ready, 1);
    SetAlarm(self, 1, kJumpBeat);
}

// The shot leaves from the spawn point with the facing of this moment.
void Release(CInstance* self, CInstance* other, const Member& m) {
    const int shot = kit::Create(self, other, kit::Num(self, V::x) + m.spawnX, kit::Num(self, V::y), m.shot);
    const double direct = kit::Num(self, V::direct);
    kit::SetOf(shot, V::hspeed, m.launch * direct);
    if (m.mirrorsShot) kit::SetOf(shot, V::image_xscale, direct);
    if (m.sound >= 0) kit::Play(self, other, m.sound);
}

// Only a standing thrower starts a throw; in the air it asks again next step, so the rhythm starts
// over from the landing.
void ThrowStart(CInstance* self, CInstance* other, const Member& m) {
    if (!Is(self, V::gravity, 0)) {
        SetAlarm(self, 2, 1);
        return;
    }
    if (m.throwsFirst) Release(self, other, m);
    kit::Set(self, V::sprite_index, m.pose);
    SetAlarm(self, 3, kPose);
}

// The end of the pose does not look at the footing: a wind-up begun on the ground throws in the air.
void ThrowEnd(CInstance* self, CInstance* other, const Member& m) {
    if (!m.throwsFirst) Release(self, other, m);
    kit::Set(self, V::sprite_index, m.normal);
    SetAlarm(self, 2, m.rest);
}

// Only the vertical half of the physics (no wall turn, no separation, no facing from the walk);
// while passing through floors the runner's gravity pulls, the fall held to the usual cap.
void Step(CInstance* self, CInstance* other, const Member& m) {
    if (Is(self, V::throughsolid, 0)) kit::EventUser(self, other, 4);
    else if (kit::Gt(kit::Get(self, V::vspeed), parents::kFallCap)) kit::Set(self, V::vspeed, parents::kFallCap);
    if (m.heavy && Is(self, V::ready, 1) && Is(self, V::gravity, 0)) {
        kit::Play(self, other, R::snd_krumpf);
        kit::Set(self, V::ready, 0);
    }
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)))
        kit::Set(self, V::direct, kit::Gt(kit::Get(self, V::x), kit::GetOf(R::obj_vorlo, V::x)) ? -1 : 1);
}

void PassFloors(CInstance* self, bool through) { kit::Set(self, V::throughsolid, through ? 1 : 0); }

void Draw(CInstance* self, CInstance* other, const Member& m) {
    if (m.heavy) return ground::FacingDraw(self, other);
    hazards::ColumnDraw(self, other);
}

}  // namespace

// Each member's handlers run the family's behaviour with the member's record.

// ---- The hammer thrower ----

void qvl_Object_obj_hammerzenk_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self, kHammer);
}
void qvl_Object_obj_hammerzenk_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Walk(self);
}
void qvl_Object_obj_hammerzenk_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Jump(self, other, kHammer);
}
void qvl_Object_obj_hammerzenk_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ThrowStart(self, other, kHammer);
}
void qvl_Object_obj_hammerzenk_Alarm_3(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ThrowEnd(self, other, kHammer);
}
void qvl_Object_obj_hammerzenk_Alarm_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    PassFloors(self, true);
}
void qvl_Object_obj_hammerzenk_Alarm_5(CInstance* self, CInstance*) {
    QVL_TRACE();
    PassFloors(self, false);
}
void qvl_Object_obj_hammerzenk_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kHammer);
}
void qvl_Object_obj_hammerzenk_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Draw(self, other, kHammer);
}

// ---- The fire thrower: the shot leaves with the pose ----

void qvl_Object_obj_firezenk_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self, kFire);
}
void qvl_Object_obj_firezenk_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Walk(self);
}
void qvl_Object_obj_firezenk_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Jump(self, other, kFire);
}
void qvl_Object_obj_firezenk_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ThrowStart(self, other, kFire);
}
void qvl_Object_obj_firezenk_Alarm_3(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ThrowEnd(self, other, kFire);
}
void qvl_Object_obj_firezenk_Alarm_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    PassFloors(self, true);
}
void qvl_Object_obj_firezenk_Alarm_5(CInstance* self, CInstance*) {
    QVL_TRACE();
    PassFloors(self, false);
}
void qvl_Object_obj_firezenk_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kFire);
}
void qvl_Object_obj_firezenk_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Draw(self, other, kFire);
}

// ---- The boomerang thrower: a longer rest ----

void qvl_Object_obj_boomerangzenk_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self, kBoomerang);
}
void qvl_Object_obj_boomerangzenk_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Walk(self);
}
void qvl_Object_obj_boomerangzenk_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Jump(self, other, kBoomerang);
}
void qvl_Object_obj_boomerangzenk_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ThrowStart(self, other, kBoomerang);
}
void qvl_Object_obj_boomerangzenk_Alarm_3(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ThrowEnd(self, other, kBoomerang);
}
void qvl_Object_obj_boomerangzenk_Alarm_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    PassFloors(self, true);
}
void qvl_Object_obj_boomerangzenk_Alarm_5(CInstance* self, CInstance*) {
    QVL_TRACE();
    PassFloors(self, false);
}
void qvl_Object_obj_boomerangzenk_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kBoomerang);
}
void qvl_Object_obj_boomerangzenk_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Draw(self, other, kBoomerang);
}

// ---- The heavy thrower: tall, centred, thumps when it lands ----

void qvl_Object_obj_bruntzenk_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self, kBrunt);
}
void qvl_Object_obj_bruntzenk_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Walk(self);
}
void qvl_Object_obj_bruntzenk_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Jump(self, other, kBrunt);
}
void qvl_Object_obj_bruntzenk_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ThrowStart(self, other, kBrunt);
}
void qvl_Object_obj_bruntzenk_Alarm_3(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ThrowEnd(self, other, kBrunt);
}
void qvl_Object_obj_bruntzenk_Alarm_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    PassFloors(self, true);
}
void qvl_Object_obj_bruntzenk_Alarm_5(CInstance* self, CInstance*) {
    QVL_TRACE();
    PassFloors(self, false);
}
void qvl_Object_obj_bruntzenk_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kBrunt);
}
void qvl_Object_obj_bruntzenk_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Draw(self, other, kBrunt);
}
