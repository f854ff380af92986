// The hammer suit's hammer: thrown up in an arc, it falls through all terrain with no cap on its
// fall, kills soft enemies one step up its own combo and flies on, and bursts on harder ones.
#include "forms/Projectile.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kPull = 0.2;
constexpr double kToss = -4.5;

}  // namespace

void qvl_Object_obj_hammer_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hitpoint, 0);
    kit::Play(self, other, R::snd_fireball);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::gravity, kPull);
    kit::Set(self, V::vspeed, kToss);
}

// Only falling below the view ends it: a hammer off the side may still come down into sight.
void qvl_Object_obj_hammer_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Gt(kit::Get(self, V::y), kit::Num(self, V::view_yview, 0) + kit::Num(self, V::view_hview, 0)))
        kit::Destroy(self, other);
    if (kit::Lt(kit::Get(self, V::hspeed), 0)) kit::Set(self, V::image_xscale, -1);
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_hammer_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(other, V::hardness, 0))
        projectile::ComboHit(self, other);
    else if (kit::Lt(kit::Get(other, V::hardness), projectile::kPassHardness))
        kit::EventUser(self, other, 0);
}

void qvl_Object_obj_hammer_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::Burst(self, other);
}
