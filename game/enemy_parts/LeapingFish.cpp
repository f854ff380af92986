// The fish the fish generator throws up from the view's bottom edge: a high arc toward the middle of
// the view, through everything, its fall held at 4 px a step, gone only below the room. Half of them
// wear the green look. The enemy parent's contact, stomp and defeats are its own.
#include "enemy_parts/Remains.h"
#include "ground_enemies/GroundEnemy.h"

namespace {

constexpr double kFallCap = 4;

}  // namespace

// The direction goes first, while the speed is still 0, so the speed splits into its parts once.
void qvl_Object_obj_generatorfinbo_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 0);
    const double middle = kit::Num(self, V::view_xview, 0) + kit::Num(self, V::view_wview, 0) / 2;
    const bool left = kit::Gt(kit::Get(self, V::x), middle);
    kit::Set(self, V::direction, left ? 100 : 80);
    kit::Set(self, V::direct, left ? -1 : 1);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::gravity, 0.1);
    kit::Set(self, V::speed, 4 + kit::Call(B::random, self, other, 3).Real());
    if (kit::Eq(kit::Call(B::choose, self, other, 1, 0), 1)) kit::Set(self, V::sprite_index, R::spr_greenfinbo);
}

// No terrain and no turning: the cap, then the motion adds one more pull.
void qvl_Object_obj_generatorfinbo_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Gt(kit::Get(self, V::vspeed), kFallCap)) kit::Set(self, V::vspeed, kFallCap);
    if (kit::Gt(kit::Get(self, V::y), kit::Get(self, V::room_height))) kit::Destroy(self, other);
}

void qvl_Object_obj_generatorfinbo_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
