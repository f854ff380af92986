// The throwers' hammer and fire. The hammer arcs through everything and is gone only once it has
// fallen below the view (not when it leaves sideways or upward). The fire is the fireball's hopping
// ball thrown at the player: out in a puff of smoke at a wall or on the player, gone silently off
// view or beside an ice coin it melts. Both hurt the player.
#include "enemy_parts/EnemyShot.h"
#include "forms/Projectile.h"

namespace {

constexpr double kHammerGravity = 0.2, kHammerLaunch = -4.5;

}  // namespace

void qvl_Object_obj_zenkhammer_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::gravity, kHammerGravity);
    kit::Set(self, V::vspeed, kHammerLaunch);
}

// The thrower gives hspeed after Create; the mirror is set here, so a hammer made in a thrower's
// alarm is drawn facing its way from its first frame.
void qvl_Object_obj_zenkhammer_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double bottom = kit::Get(self, V::view_yview, 0).Real() + kit::Get(self, V::view_hview, 0).Real();
    if (kit::Gt(kit::Get(self, V::y), bottom)) kit::Destroy(self, other);
    if (kit::Lt(kit::Get(self, V::hspeed), 0)) kit::Set(self, V::image_xscale, -1);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_zenkhammer_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}

void qvl_Object_obj_zenkfire_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::BallCreate(self, other);
}

// A fire that went out at a wall still melts a coin within reach in the same step: the destroy
// only marks it.
void qvl_Object_obj_zenkfire_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::BallStep(self, other);
    if (projectile::MeltIceCoin(self, other)) kit::Destroy(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_zenkfire_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
    kit::EventUser(self, other, 0);
}

void qvl_Object_obj_zenkfire_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::Burst(self, other);
}
