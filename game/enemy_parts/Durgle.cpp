// The mole out of its hole: the leap rises out of the ground or the wall it hid in, lighter than
// other enemies in the air, and on the first step it stands while no longer rising it becomes the
// walker, which charges the player as the hyper shelled walker does, from its first step on.
#include "enemy_parts/Remains.h"
#include "ground_enemies/GroundEnemy.h"

namespace {
constexpr double kLeap = -4;
constexpr double kLeapGravity = 0.125;
constexpr double kWalkerOffset = 8;  // the walker's origin is its middle, the leap's its left edge
}  // namespace

void qvl_Object_obj_durglejump_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::vspeed, kLeap);
}

// A leap standing while still on its way up (it was made inside the ground) waits for its landing.
void qvl_Object_obj_durglejump_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (remains::StandsElseFloats(self, kLeapGravity) && kit::Ge(kit::Get(self, V::vspeed), 0))
        remains::BecomeAt(self, other, R::obj_durgle, kWalkerOffset);
}

void qvl_Object_obj_durgle_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ground::EnemyStart(self);
}

void qvl_Object_obj_durgle_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::HyperWalkerStep(self, other, true);
}

void qvl_Object_obj_durgle_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
