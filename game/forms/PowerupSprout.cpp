// An item coming out of a block: it creeps 16 px out of the block (up, or down or sideways where a
// solid is in the way), showing the first frame of its item, and then becomes the item its sprite
// shows. Its creator sets the sprite after Create, so the sprite is read one step later. The engine
// moves and draws it; it touches nothing on the way.
#include "forms/ItemRelease.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kCreep = 0.5;   // pixels per step
constexpr int kOut = 32;         // steps to come out 16 px
constexpr double kBounce = -3;   // the large block throws its item up

bool SolidAt(CInstance* self, CInstance* other, double x, double y) {
    return kit::Cond(kit::Call(B::position_meeting, self, other, x, y, R::obj_solid));
}

}  // namespace

// The way out: up when the cell above is free; under a ceiling away from the walls beside it, down
// between two walls, and with no walls towards the player's side (left when there is no player).
void qvl_Object_obj_powerupsprout_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::bounce, 0);
    kit::Set(self, V::image_speed, 0);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (!SolidAt(self, other, x + 8, y - 8)) {
        kit::Set(self, V::vspeed, -kCreep);
    } else {
        const bool left = SolidAt(self, other, x - 8, y + 8), right = SolidAt(self, other, x + 24, y + 8);
        if (left && right) {
            kit::Set(self, V::vspeed, kCreep);
        } else if (left || right) {
            kit::Set(self, V::hspeed, left ? kCreep : -kCreep);
        } else {
            const bool player = kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo));
            const bool toRight = player && kit::Le(kit::Get(self, V::x), kit::GetOf(R::obj_vorlo, V::x));
            kit::Set(self, V::hspeed, toRight ? kCreep : -kCreep);
        }
    }
    kit::Set(self, V::alarm, kOut, 0);
    kit::Set(self, V::alarm, 1, 1);
}

// Out: the item for the sprite takes its place; from the large block it pops up out of it.
void qvl_Object_obj_powerupsprout_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int item = forms::ReleaseItem(self, other, kit::Num(self, V::x), kit::Num(self, V::y), kit::Get(self, V::sprite_index));
    if (item != kit::kNoone && kit::Eq(kit::Get(self, V::bounce), 1)) {
        kit::SetOf(item, V::y, kit::GetOf(item, V::y).Real() - 1);
        kit::SetOf(item, V::vspeed, kBounce);
    }
    kit::Destroy(self, other);
}

// The sprite is set by now: a leaf flies off at once from the block without a sound, a beanstalk
// starts growing from the block's height.
void qvl_Object_obj_powerupsprout_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value sprite = kit::Get(self, V::sprite_index);
    if (kit::Eq(sprite, R::spr_leaf)) {
        kit::Create(self, other, kit::Num(self, V::xstart), kit::Num(self, V::ystart), R::obj_leaf);
        kit::Destroy(self, other);
        return;
    }
    kit::Play(self, other, R::snd_sprout);
    if (kit::Eq(sprite, R::spr_beanstalk)) {
        kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::ystart), R::obj_beanstalk);
        kit::Destroy(self, other);
    }
}
