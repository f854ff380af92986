// The dulgam walks with a bomb for a shell. Stomped or knocked from below it leaves the bomb behind
// as a held fusko the player can carry (facing right, wearing the dulgam's bomb); killed, it falls
// away as a dead bomb. Fireballs do not hurt it; a spin kill leaves nothing.
#include "ground_enemies/GroundEnemy.h"

namespace {

// The bomb, its corner on the dulgam's left edge, 2 px above its top.
int LeaveBomb(CInstance* self, CInstance* other) {
    const int bomb = kit::Create(self, other, kit::Num(self, V::x) - 8, kit::Num(self, V::y) - 2, R::obj_fusko_hold);
    kit::SetOf(bomb, V::sprite_index, R::spr_dulgam_bomb);
    return bomb;
}

}  // namespace

void qvl_Object_obj_dulgam_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ground::WalkerStart(self);
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::image_speed, 0.15);
}

void qvl_Object_obj_dulgam_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::LeaveBody(self, other, R::spr_dulgam_bomb);
    kit::Destroy(self, other);
}

void qvl_Object_obj_dulgam_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    LeaveBomb(self, other);
    kit::Destroy(self, other);
}

// Knocked from below: the bomb pops up.
void qvl_Object_obj_dulgam_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::SetOf(LeaveBomb(self, other), V::vspeed, -3);
    kit::Destroy(self, other);
}

void qvl_Object_obj_dulgam_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
