// The pyre flower's ball: it burns through every enemy below the hardest, each kill one step up
// its own combo, and never bursts on them; it melts ice coins and flies on.
#include "forms/Projectile.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kBurnable = 99;  // below this hardness an enemy burns

}  // namespace

void qvl_Object_obj_pyreball_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hitpoint, 0);
    projectile::BallCreate(self, other);
}

void qvl_Object_obj_pyreball_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::BallStep(self, other);
    projectile::MeltIceCoin(self, other);
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_pyreball_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Lt(kit::Get(other, V::hardness), kBurnable)) return;
    projectile::ComboHit(self, other);
}

void qvl_Object_obj_pyreball_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::Burst(self, other);
}
