// The sauvro: a tall walker that takes two stomps. The first squashes it to half its height, feet
// where they were, and doubles its speed; the second flattens it. Its form is its sprite.
#include "ground_enemies/GroundEnemy.h"

using namespace ground;

void qvl_Object_obj_sauvro_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    WalkerStart(self);
    kit::Set(self, V::image_speed, 0.15);
}

void qvl_Object_obj_sauvro_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::sprite_index), R::spr_sauvro)) {
        kit::Set(self, V::y, kit::Get(self, V::y).Real() + 16);
        kit::Set(self, V::sprite_index, R::spr_sauvro2);
        kit::Set(self, V::mask_index, R::spr_enemymask);
        kit::Set(self, V::hspeed, kit::Get(self, V::hspeed).Real() * 2);
        return;
    }
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    const int flat = kit::Create(self, other, x.Real(), kit::Get(self, V::y).Real(), R::obj_stomped);
    kit::SetOf(flat, V::sprite_index, R::spr_sauvro_sq);
    kit::SetOf(flat, V::image_xscale, kit::Get(self, V::direct));
    kit::Destroy(self, other);
}

void qvl_Object_obj_sauvro_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FacingDraw(self, other);
}
