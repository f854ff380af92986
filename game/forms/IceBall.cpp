// The ice ball: it turns soft enemies into blocks of ice (no points, no defeat) and bursts on
// everything below the hardness shots pass; it leaves ice coins alone, so a coin is a wall to it.
#include <algorithm>

#include "forms/Projectile.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kFreezable = 2;      // below this hardness an enemy freezes

// The enemy becomes a block of ice over its picture as drawn: the top-left corner of the drawn
// sprite, whichever way it is mirrored (a negative scale draws the picture to the other side of
// the origin).
void Freeze(CInstance* enemy, CInstance* ball) {
    const double left =
        kit::Num(enemy, V::x) - kit::Num(enemy, V::sprite_xoffset) + std::min(0.0, kit::Num(enemy, V::sprite_width));
    const double top =
        kit::Num(enemy, V::y) - kit::Num(enemy, V::sprite_yoffset) + std::min(0.0, kit::Num(enemy, V::sprite_height));
    const kit::Value x = kit::Call(B::round, enemy, ball, left);
    const kit::Value y = kit::Call(B::round, enemy, ball, top);
    const int block = kit::Create(enemy, ball, x.Real(), y.Real(), R::obj_enemy_frozen);
    kit::SetOf(block, V::sprite_index, kit::Get(enemy, V::sprite_index));
    UserOf(enemy, ball, block, 15);
    kit::Play(enemy, ball, R::snd_magic);
    kit::Destroy(enemy, ball);
}

}  // namespace

void qvl_Object_obj_iceball_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::BallCreate(self, other);
}

void qvl_Object_obj_iceball_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::BallStep(self, other);
}

// The hardness is read once: the freeze does not change what the ball does next.
static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_iceball_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value hardness = kit::Get(other, V::hardness);
    if (kit::Lt(hardness, kFreezable)) {
        CInstance* s = self;
        CInstance* o = other;
        kit::With(s, o, kit::kOther, [&] { Freeze(s, o); });
    }
    if (kit::Lt(hardness, projectile::kPassHardness)) kit::EventUser(self, other, 0);
}

void qvl_Object_obj_iceball_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::Burst(self, other);
}
