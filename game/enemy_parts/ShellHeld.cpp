// The shell in the player's hands. The hold parent places it, lets it go when the control key is
// up, and carries it over a section change; this object breaks on the first enemy it touches and,
// let go, is thrown forward as a sliding shell of the same kind.
#include "enemy_parts/Remains.h"

namespace {

constexpr double kHard = 99;
constexpr double kThrow = 3;

bool BottomInSlope(CInstance* self, CInstance* other) {
    const double b = kit::Num(self, V::bbox_bottom);
    return kit::Ne(kit::Call(B::collision_rectangle, self, other, kit::Get(self, V::bbox_left), b, kit::Get(self, V::bbox_right), b,
                             R::obj_slopeparent, 1, 0),
                   kit::kNoone);
}

}  // namespace

// Made in the player's hands: the hold parent's Create is not run.
void qvl_Object_obj_shell_held_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::held, 1);
    kit::SetOf(R::obj_vorlo, V::holding, 2);
    kit::Set(self, V::hitpoint, 0);
}

// One hit breaks it: the enemy is knocked out and the shell falls away. Once destroyed it meets no
// further enemy in this step.
static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_shell_held_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Lt(kit::Get(other, V::hardness), kHard)) return;
    kit::CallScript(qvl_Script_scr_musicalscale, self, other, kit::Get(self, V::id), kit::Get(other, V::id), 1);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::kOther, [&] { kit::EventUser(s, o, 0); });
    kit::EventUser(self, other, 0);
}

// Let go: out of a floor slope first (slopes only), then a sliding shell at 3 pixels a step the way
// the player faces, whatever the player's own speed.
void qvl_Object_obj_shell_held_Other_12(CInstance* self, CInstance* other) {
    QVL_TRACE();
    while (BottomInSlope(self, other)) kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    const int shell = kit::Call(B::instance_create, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_shell).Int();
    kit::SetOf(shell, V::sprite_index, kit::Get(self, V::sprite_index));
    kit::SetOf(shell, V::hspeed, kThrow * kit::GetOf(R::obj_vorlo, V::direct).Real());
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, shell, [&] { kit::EventUser(s, o, 15); });
    kit::Destroy(self, other);
}

void qvl_Object_obj_shell_held_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    const double y = kit::Call(B::round, self, other, kit::Num(self, V::y) + 16).Real();
    remains::DeadBody(self, other, x, y, kit::Get(self, V::sprite_index).Int());
    kit::Destroy(self, other);
}
