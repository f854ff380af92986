// Quicksand: no terrain, but the player sinks through it slowly and may jump out once per press.
// It draws in front of the player, so a sinking player goes under. Several cells touch the player
// in one step: the first to see the jump key takes the press away from the rest.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr int kVkShift = 16;
constexpr double kSink = 0.5;      // the fastest fall through sand
constexpr double kOut = -3.85;     // the jump out of it

}  // namespace

void qvl_Object_obj_quicksand_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_quicksand_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(other, V::stompstyle, 0);
    if (kit::Ne(kit::Get(other, V::jumpnow), 1) && kit::Cond(kit::Call(B::keyboard_check_pressed, self, other, kVkShift))) {
        kit::Play(self, other, R::snd_jump);
        kit::Set(other, V::vspeed, kOut);
        kit::Set(other, V::jumpnow, 1);
        kit::Call(B::keyboard_clear, self, other, kVkShift);
    }
    if (kit::Gt(kit::Get(other, V::vspeed), kSink)) kit::Set(other, V::vspeed, kSink);
}

// Run once the whole section exists: a cell with sand above it shows the buried look.
void qvl_Object_obj_quicksand_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::position_meeting, self, other, kit::Num(self, V::x) + 8, kit::Num(self, V::y) - 8,
                            R::obj_quicksand)))
        kit::Set(self, V::sprite_index, R::spr_quicksand2);
}
