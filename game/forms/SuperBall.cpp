// The super flower's ball: it flies diagonally at a constant 2 px a step on each axis, without
// gravity, flipping a speed's sign at whatever its leading edge would reach this step, for 200
// steps; it hits enemies as the fireball does.
#include "forms/Projectile.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kFall = 2;        // it starts downward
constexpr double kLifetime = 200;  // steps

}  // namespace

void qvl_Object_obj_superball_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_fireball);
    kit::Set(self, V::vspeed, kFall);
    kit::Set(self, V::alarm, kLifetime, 0);
}

// Walls and ceilings are solids; it lands on one-way platforms but rises through them. A slope
// under a falling ball sends it back the way it came.
void qvl_Object_obj_superball_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    BounceOffTerrain(self, other);
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Destroy(self, other);
}

// Its life is over: a puff, no sound.
void qvl_Object_obj_superball_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::Num(self, V::x) + 2, kit::Num(self, V::y) - 6, R::obj_smoke);
    kit::Destroy(self, other);
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_superball_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::FireballHit(self, other);
}

void qvl_Object_obj_superball_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::Burst(self, other);
}
