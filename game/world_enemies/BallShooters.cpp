// The ball shooters. The plain and blue kinds walk for 150 steps, stand, shoot one ball the way
// they walked (standing keeps their facing) and walk on that way; the blue kind turns at ledges
// while it walks. The grey kind stays on its spot facing the player, hops three small hops and a
// big one, and shoots on its own clock, in the air too. The balls fly on after their shooter ends.
#include "world_enemies/DreamWorld.h"

namespace {

constexpr int kWalking = 150, kPause = 15, kGreyFirstShot = 150, kGreyShots = 180;
constexpr double kWalk = 0.5, kBall = 1.5, kMouth = 10;

// One ball from the mouth, 10 px below the top, toward the facing.
void Shoot(CInstance* self, CInstance* other) {
    const int ball = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) + kMouth, R::obj_puffnikball);
    kit::SetOf(ball, V::hspeed, kBall * kit::Num(self, V::direct));
}

// The walkers' cycle: stop (frame frozen), shoot halfway through the stand, walk on.
void WalkerCreate(CInstance* self, CInstance* other) {
    dream::Start(self, other, {});
    kit::Set(self, V::alarm, kWalking, 1);
}
void Stop(CInstance* self) {
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::alarm, kPause, 2);
    kit::Set(self, V::image_speed, 0);
}
void Fire(CInstance* self, CInstance* other) {
    Shoot(self, other);
    kit::Set(self, V::alarm, kPause, 0);
}
void WalkOn(CInstance* self) {
    kit::Set(self, V::hspeed, kWalk * kit::Num(self, V::direct));
    kit::Set(self, V::alarm, kWalking, 1);
    kit::Set(self, V::image_speed, 0.15);
}

}  // namespace

void qvl_Object_obj_puffnik_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WalkerCreate(self, other);
}

void qvl_Object_obj_puffnik_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    Stop(self);
}

void qvl_Object_obj_puffnik_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Fire(self, other);
}

void qvl_Object_obj_puffnik_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    WalkOn(self);
}

void qvl_Object_obj_puffnik_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

void qvl_Object_obj_puffnik_b_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WalkerCreate(self, other);
}

void qvl_Object_obj_puffnik_b_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    Stop(self);
}

void qvl_Object_obj_puffnik_b_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Fire(self, other);
}

void qvl_Object_obj_puffnik_b_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    WalkOn(self);
}

void qvl_Object_obj_puffnik_b_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::StepTurningAtLedges(self, other);
}

void qvl_Object_obj_puffnik_b_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// The grey kind never walks: no walk start, its frame set by hand.
void qvl_Object_obj_puffnik_g_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::Start(self, other, {.walks = false, .imageSpeed = 0});
    dream::HopStart(self);
    kit::Set(self, V::alarm, kGreyFirstShot, 1);
}

void qvl_Object_obj_puffnik_g_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    dream::Hop(self, true);
}

void qvl_Object_obj_puffnik_g_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Shoot(self, other);
    kit::Set(self, V::alarm, kGreyShots, 1);
}

void qvl_Object_obj_puffnik_g_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::StandAndFace(self, other);
}

void qvl_Object_obj_puffnik_g_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
