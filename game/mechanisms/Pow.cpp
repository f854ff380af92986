// The POW: a carried block that, once thrown, goes off at its first wall, floor or enemy with a thud
// and a squash puff, leaving the killer: an invisible sheet over the whole of view 0 that defeats
// every enemy it covers, each one combo step higher, and is gone after two animation advances.
#include "forms/Projectile.h"
#include "mechanisms/Throwables.h"

using namespace parents;

namespace {

constexpr double kPowSpin = 0.15, kKillerLife = 0.5;
constexpr double kCell = 16;   // the killer's mask, stretched to the view

}  // namespace

void qvl_Object_obj_pow_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kPowSpin);
    kit::Set(self, V::held, 0);
    kit::Set(self, V::hitpoint, 0);
    kit::Set(self, V::image_yscale, -1);
}

// Carried, it does nothing; thrown, the first wall or floor sets it off.
void qvl_Object_obj_pow_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::held, 1)) return;
    if (throwables::MoveTurned(self, other) || throwables::Grounded(self)) kit::EventUser(self, other, 15);
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_pow_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::held, 1) && throwables::Soft(other)) kit::EventUser(self, other, 15);
}

// Goes off: the thud, the killer at the view's corner and the squash where the POW was drawn.
void qvl_Object_obj_pow_Other_25(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_krumpf);
    kit::Create(self, other, kit::Get(self, V::view_xview, 0).Real(), kit::Get(self, V::view_yview, 0).Real(), R::obj_powkiller);
    const int puff = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) - 16, R::obj_smoke);
    kit::SetOf(puff, V::sprite_index, R::spr_powsquish);
    kit::Destroy(self, other);
}

void qvl_Object_obj_powkiller_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kKillerLife);
    kit::Set(self, V::hitpoint, 0);
    kit::Set(self, V::image_xscale, kit::Get(self, V::view_wview, 0).Real() / kCell);
    kit::Set(self, V::image_yscale, kit::Get(self, V::view_hview, 0).Real() / kCell);
}

// Every enemy under the sheet that can be harmed, one combo step each; one that survives is hit
// again in the next step.
static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_powkiller_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (throwables::Soft(other)) projectile::ComboHit(self, other);
}

void qvl_Object_obj_powkiller_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}
