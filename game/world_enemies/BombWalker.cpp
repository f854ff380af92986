// The bomb walker: a walker that a fireball does not harm (a bumped block still kills it). Pulled
// up, it becomes the lit bomb in the player's hands, facing the way it walked, instead of the
// ordinary carried enemy; its platform goes with it as it does whenever it ends.
#include "world_enemies/DreamWorld.h"

namespace {
constexpr double kHands = 11;  // the carry point below the player's y
}  // namespace

void qvl_Object_obj_bombguy_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::Start(self, other, {.hardness = 1});
}

void qvl_Object_obj_bombguy_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int bomb = kit::Create(self, other, kit::NumOf(R::obj_vorlo, V::x), kit::NumOf(R::obj_vorlo, V::y) + kHands,
                                 R::obj_bombguyup);
    kit::SetOf(bomb, V::image_xscale, kit::Get(self, V::direct));
    kit::SetOf(R::obj_vorlo, V::holding, 1);
    kit::Destroy(self, other);
}

void qvl_Object_obj_bombguy_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
