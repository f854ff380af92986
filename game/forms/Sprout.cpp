// An item coming out of a block: it creeps 16 px out of the block (up, or down or sideways where a
// solid is in the way), and then becomes the item its sprite shows. Its creator sets the sprite
// after Create, so the sprite is read one step later.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kCreep = 0.5;   // pixels per step
constexpr int kOut = 32;         // steps to come out 16 px
constexpr double kItemHop = -3;  // the item's start speed when its block makes it hop

bool SolidAt(CInstance* self, CInstance* other, double x, double y) {
    return kit::Ne(kit::Call(B::collision_point, self, other, x, y, R::obj_solid, 0, 0), kit::kNoone);
}

}  // namespace

void qvl_Object_obj_powerupsprout_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::bounce, 0);
    const double x = Num(self, V::x), y = Num(self, V::y);
    const bool left = SolidAt(self, other, x - 8, y + 8), right = SolidAt(self, other, x + 24, y + 8);
    if (!SolidAt(self, other, x + 8, y - 8)) {
        kit::Set(self, V::vspeed, -kCreep);
    } else if (left && right) {
        kit::Set(self, V::vspeed, kCreep);
    } else if (left || right) {
        kit::Set(self, V::hspeed, left ? kCreep : -kCreep);
    } else {
        // Both sides free: towards the player's side, left when there is no player.
        const bool player = kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo));
        const bool toRight = player && kit::Le(kit::Get(self, V::x), kit::GetOf(R::obj_vorlo, V::x));
        kit::Set(self, V::hspeed, toRight ? kCreep : -kCreep);
    }
    kit::Set(self, V::alarm, kOut, 0);
    kit::Set(self, V::alarm, 1, 1);
}

// Out: the item for the sprite takes its place; with `bounce` (set by its block) the item hops.
void qvl_Object_obj_powerupsprout_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value item = kit::CallScript(qvl_Script_scr_sprite_make_object, self, other, kit::Get(self, V::x),
                                            kit::Get(self, V::y), kit::Get(self, V::sprite_index));
    // 0 means no item was made (an instance id is never 0).
    if (Is(self, V::bounce, 1) && kit::Ne(item, 0)) {
        kit::SetOf(item.Int(), V::y, kit::GetOf(item.Int(), V::y).Real() - 1);
        kit::SetOf(item.Int(), V::vspeed, kItemHop);
    }
    Destroy(self, other);
}

// The sprite is set by now: a leaf flies off at once, a beanstalk starts growing from the block.
void qvl_Object_obj_powerupsprout_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value sprite = kit::Get(self, V::sprite_index);
    if (kit::Eq(sprite, R::spr_leaf)) {
        Create(self, other, Num(self, V::xstart), Num(self, V::ystart), R::obj_leaf);
        Destroy(self, other);
        return;
    }
    Play(self, other, R::snd_sprout);
    if (kit::Eq(sprite, R::spr_beanstalk)) Create(self, other, Num(self, V::x), Num(self, V::ystart), R::obj_beanstalk);
}
