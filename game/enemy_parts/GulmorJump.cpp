// The gulmor's body in mid-leap: out of the lava in one arc toward the player's side and back. It
// hurts from every side and shrugs off fireballs; it ends the first step the lava is not right
// under it (even in mid-air past the pool's edge) or once it is out of sight.
#include "forms/Forms.h"
#include "ground_enemies/GroundEnemy.h"

namespace {
constexpr double kLeap = -3.2, kDrift = 1.5, kGravity = 0.15, kFallCap = 4;
constexpr double kLavaBelow = 4;
}  // namespace

void qvl_Object_obj_gulmor_jump_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 2);
    kit::Set(self, V::stomp, 2);
    const double direct = ground::PlayerFrom(self, other, kit::Num(self, V::x)) ? 1 : -1;
    kit::Set(self, V::direct, direct);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::vspeed, kLeap);
    kit::Set(self, V::hspeed, kDrift * direct);
    kit::Set(self, V::gravity, kGravity);
}

// Its own step in place of the enemy parent's: no walls, no landing, no turning.
void qvl_Object_obj_gulmor_jump_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other)) ||
        !kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Num(self, V::y) + kLavaBelow, R::obj_lava)))
        kit::Destroy(self, other);
    if (kit::Gt(kit::Get(self, V::vspeed), kFallCap)) kit::Set(self, V::vspeed, kFallCap);
}

// Mirrored about the middle of the eyes' cell: facing left it shows 16 px right of its box.
void qvl_Object_obj_gulmor_jump_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    forms::DrawFacingInBox(self, other);
}
