// The hopping plant: it stands where it is, faces the player (left when level with it) and leaps
// straight up when the player passes close above it. It falls heavier than other enemies, and
// takes its standing look back in the step it lands.
#include "ground_enemies/GroundEnemy.h"

namespace {
constexpr double kAirGravity = 0.35;
constexpr double kLeap = -6;
constexpr double kReach = 20;  // the player strictly within this much to either side
}  // namespace

void qvl_Object_obj_snibble_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 1);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0.15);
}

void qvl_Object_obj_snibble_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (kit::Eq(kit::Get(self, V::gravity), 0)) kit::Set(self, V::sprite_index, R::spr_snibble);
    else kit::Set(self, V::gravity, kAirGravity);
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return;
    const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
    const double x = kit::Num(self, V::x);
    kit::Set(self, V::direct, kit::Le(px, x) ? -1 : 1);
    if (kit::Eq(kit::Get(self, V::gravity), 0) && kit::Gt(px, x - kReach) && kit::Lt(px, x + kReach) &&
        kit::Lt(kit::GetOf(R::obj_vorlo, V::y), kit::Get(self, V::y))) {
        kit::Set(self, V::sprite_index, R::spr_snibble_jump);
        kit::Set(self, V::vspeed, kLeap);
        kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    }
}

void qvl_Object_obj_snibble_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
