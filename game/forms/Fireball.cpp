// The fire flower's bouncing ball: it kills soft enemies for 100 points and bursts on anything
// below the hardness shots pass, and melts the first ice coin it comes near, vanishing with it.
#include "forms/Projectile.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_fireball_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::BallCreate(self, other);
}

void qvl_Object_obj_fireball_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::BallStep(self, other);
    if (projectile::MeltIceCoin(self, other)) kit::Call(B::instance_destroy, self, other);
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_fireball_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::FireballHit(self, other);
}

void qvl_Object_obj_fireball_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::Burst(self, other);
}
