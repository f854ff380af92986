// The ball-blowing plants: the ball plant stands on its pipe, the splorbo walks 150-step legs; each
// keeps one spiked ball going up and down over it and changes its look at every turn of the ball.
// Neither ever hides. Each wakes its ball before the alarms run as well as in its Step: the level
// controller puts to sleep what lies beyond the band round the view, and a ball high above a plant
// near the top of the view would otherwise sleep through every alarm pass while still moving, and
// never turn.
#include "ground_enemies/GroundEnemy.h"

using namespace ground;

namespace {

constexpr int kLeg = 150;  // the splorbo's steps between turns
constexpr double kWalk = 0.5;

int MakeBall(CInstance* self, CInstance* other, double dx, double dy) {
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 1);
    const int ball = kit::Create(self, other, kit::Num(self, V::x) + dx, kit::Num(self, V::y) + dy, R::obj_plantball);
    kit::Set(self, V::myball, ball);
    kit::SetOf(ball, V::parent, kit::Get(self, V::id));
    return ball;
}

void WakeBall(CInstance* self, CInstance* other) {
    kit::Call(B::instance_activate_object, self, other, kit::Get(self, V::myball));
}

// The ball goes with its plant in a puff of its own, awake or not.
void LoseBall(CInstance* self, CInstance* other) {
    WakeBall(self, other);
    kit::With(self, other, kit::Get(self, V::myball).Int(), [&] {
        kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_smoke);
        kit::Destroy(self, other);
    });
}

}  // namespace

// ---- The ball plant ----

void qvl_Object_obj_ballmorvash_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);  // the ball's turns switch the frame
    MakeBall(self, other, -8, -16);
}
void qvl_Object_obj_ballmorvash_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    LoseBall(self, other);
}
void qvl_Object_obj_ballmorvash_Step_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WakeBall(self, other);
}
// Replaces the parent's: it never walks or falls.
void qvl_Object_obj_ballmorvash_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WakeBall(self, other);
}
void qvl_Object_obj_ballmorvash_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, -8, 0);
}
// Frame 1 while the ball comes down, 0 while it goes up.
void qvl_Object_obj_ballmorvash_Other_25(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_index, kit::Eq(kit::Get(self, V::image_index), 0) ? 1 : 0);
}

// ---- The splorbo ----

void qvl_Object_obj_splorbo_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    MakeBall(self, other, 0, -7);
    kit::Set(self, V::hspeed, kWalk);
    kit::Set(self, V::alarm, kLeg, 0);
}
void qvl_Object_obj_splorbo_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    LoseBall(self, other);
}
void qvl_Object_obj_splorbo_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, -kit::Num(self, V::hspeed));
    kit::Set(self, V::alarm, kLeg, 0);
}
void qvl_Object_obj_splorbo_Step_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WakeBall(self, other);
}
// The ball takes the splorbo's x before the splorbo moves, so it trails by a step's walk. Walls and
// floors as the physics parent has them; it does not keep apart from other enemies. A ball gone
// without its plant (the goal's sweep takes every awake enemy, and the ball may be awake while the
// plant sleeps outside the view's band) leaves the plant walking alone: writing to it would stop
// the game.
void qvl_Object_obj_splorbo_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WakeBall(self, other);
    const kit::Value ball = kit::Get(self, V::myball);
    if (kit::Cond(kit::Call(B::instance_exists, self, other, ball))) kit::SetOf(ball.Int(), V::x, kit::Get(self, V::x));
    kit::EventUser(self, other, 3);
    kit::EventUser(self, other, 4);
}
void qvl_Object_obj_splorbo_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, 0, 8);
}
void qvl_Object_obj_splorbo_Other_25(CInstance* self, CInstance*) {
    QVL_TRACE();
    const bool first = kit::Eq(kit::Get(self, V::sprite_index), R::spr_walkmorvash);
    kit::Set(self, V::sprite_index, first ? R::spr_walkmorvash2 : R::spr_walkmorvash);
}
