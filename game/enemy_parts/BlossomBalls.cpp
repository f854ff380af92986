// The blossoms' pollen balls, thrown four at a time: they fly off along their launch angle under a
// light gravity, lose sideways speed a little every step, hurt the player and fly on, and end off
// view. The slow kind and the fast kind run the same code on their own numbers.
#include "enemy_parts/EnemyShot.h"

namespace {

struct BallKind {
    double imageSpeed;
    double speed;    // along the thrower's angle
    double gravity;  // straight down
    double slowDown; // sideways speed lost a step
    double band;     // a sideways speed strictly inside ±band stops
};
// The fast kind flies twice as fast and falls twice as hard, and brakes sixteen times as hard.
constexpr BallKind kSlow{0.125, 1.5, 0.03375, 0.003125, 0.000015625};
constexpr BallKind kFast{0.3, 3, 0.0675, 0.05, 0.00025};

void Start(CInstance* self, const BallKind& k) {
    kit::Set(self, V::image_speed, k.imageSpeed);
    kit::Set(self, V::speed, k.speed);
    kit::Set(self, V::gravity, k.gravity);
}

// A slow-down that is no multiple of the speed may swing the speed round 0 for ever without
// entering the band; that is how these balls fly.
void Fly(CInstance* self, CInstance* other, const BallKind& k) {
    const kit::Value h = kit::Get(self, V::hspeed);
    if (kit::Gt(h, -k.band) && kit::Lt(h, k.band)) kit::Set(self, V::hspeed, 0);
    else if (kit::Gt(h, 0)) kit::Set(self, V::hspeed, h.Real() - k.slowDown);
    else if (kit::Lt(h, 0)) kit::Set(self, V::hspeed, h.Real() + k.slowDown);
    enemyshot::EndOutsideView(self, other);
}

}  // namespace

void qvl_Object_obj_lavablossomball_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Start(self, kSlow);
}
void qvl_Object_obj_lavablossomball_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Fly(self, other, kSlow);
}
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_lavablossomball_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}

void qvl_Object_obj_blossomball_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Start(self, kFast);
}
void qvl_Object_obj_blossomball_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Fly(self, other, kFast);
}
void qvl_Object_obj_blossomball_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}
