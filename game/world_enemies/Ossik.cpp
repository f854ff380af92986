// The skeletons: walkers that turn at ledges and that every stomp from above, plain or spinning,
// only knocks apart (stomp 3: the bounce and the score, no note). The pile of bones stands up again
// as a fresh skeleton of the same kind; only what kills a hardness-1 enemy ends them for good.
// The beetle stops after every 200 steps of walking, unless the player is close, and hides in its
// shell for a while, unstompable (stomp 2).
#include "ground_enemies/GroundEnemy.h"

namespace {

constexpr double kAnim = 0.15;
constexpr double kWalkStretch = 200, kNear = 32;
constexpr double kStopBeforeHiding = 10, kGoingIn = 8, kComingOut = 208, kOutAgain = 216;
constexpr double kWalkAgain = 2;

// Both kinds: hardness 1, stompable for good scores but never for good, walking after two steps.
void SkeletonStart(CInstance* self) {
    ground::WalkerStart(self);
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 3);
    kit::Set(self, V::image_speed, kAnim);
}

// The walkers' step, then their turn at ledges.
void SkeletonStep(CInstance* self, CInstance* other) {
    kit::EventInherited(self, other);
    kit::EventUser(self, other, 6);
}

// The pile at (x, y), facing as the skeleton did; the skeleton goes.
void Collapse(CInstance* self, CInstance* other, const kit::Value& x, int sprite) {
    const int pile = kit::Create(self, other, x.Real(), kit::Num(self, V::y), R::obj_crumblebones);
    kit::SetOf(pile, V::image_xscale, kit::Get(self, V::direct));
    if (sprite >= 0) kit::SetOf(pile, V::sprite_index, sprite);
    kit::Destroy(self, other);
}

}  // namespace

// ---- The walker ----

void qvl_Object_obj_ossik_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    SkeletonStart(self);
}

void qvl_Object_obj_ossik_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SkeletonStep(self, other);
}

// Its pile stands on the whole pixel.
void qvl_Object_obj_ossik_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Collapse(self, other, kit::Call(B::round, self, other, kit::Get(self, V::x)), -1);
}

void qvl_Object_obj_ossik_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// ---- The beetle ----

void qvl_Object_obj_ossikbeetle_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    SkeletonStart(self);
    kit::Set(self, V::alarm, kWalkStretch, 0);
}

void qvl_Object_obj_ossikbeetle_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SkeletonStep(self, other);
}

// The end of a walking stretch: with the player within 32 px it walks on and looks again next step;
// otherwise it stops, and hides 10 steps later.
void qvl_Object_obj_ossikbeetle_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x);
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
        const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
        if (kit::Gt(px, x - kNear) && kit::Lt(px, x + kNear)) {
            kit::Set(self, V::alarm, 1, 0);
            return;
        }
    }
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::alarm, kStopBeforeHiding, 1);
}

// Into the shell: the frame the walk had reached stays until it is fully in.
void qvl_Object_obj_ossikbeetle_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, R::spr_ossikbeetle_hide);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::alarm, kGoingIn, 2);
    kit::Set(self, V::alarm, kComingOut, 3);
    kit::Set(self, V::alarm, kOutAgain, 4);
}

void qvl_Object_obj_ossikbeetle_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_index, 1);
}

void qvl_Object_obj_ossikbeetle_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_index, 0);
}

// Out again: walking toward the player two steps on, the next stretch counted afresh.
void qvl_Object_obj_ossikbeetle_Alarm_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::stomp, 3);
    kit::Set(self, V::sprite_index, R::spr_ossikbeetle);
    kit::Set(self, V::image_speed, kAnim);
    kit::Set(self, V::alarm, kWalkAgain, 10);
    kit::Set(self, V::alarm, kWalkStretch, 0);
}

// Its pile keeps the exact x and wears the beetle's bones, which is how it knows what to become.
void qvl_Object_obj_ossikbeetle_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Collapse(self, other, kit::Get(self, V::x), R::spr_ossikbeetle_crumble);
}

void qvl_Object_obj_ossikbeetle_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
