// The tail spin of the leaf and the brakka suit: the player keeps its controls and its motion but is
// drawn as the spin, which carries a block bumper 8 px left of and 16 px below its origin to hit
// blocks and enemies as a bump from below does. One pass of its five frames.
#include "forms/Forms.h"

using namespace forms;

namespace {

constexpr double kLeaf = 4, kBrakka = 5;
constexpr double kBumperDx = -8, kBumperDy = 16;

}  // namespace

void qvl_Object_obj_spinner_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_spin);
    kit::Set(self, V::image_speed, 0.3);
    if (kit::Eq(kit::GetGlobal(V::powerup), kBrakka)) kit::Set(self, V::sprite_index, R::spr_vorlo_brakka_spin);
    OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::visible, 0); });
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    kit::Set(self, V::bumper, CarriedBumper(self, other, x + kBumperDx, y + kBumperDy));
}

// It follows the player after the player has moved; losing the suit or the player ends it.
void qvl_Object_obj_spinner_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value powerup = kit::GetGlobal(V::powerup);
    if (!HasPlayer(self, other) || !(kit::Eq(powerup, kLeaf) || kit::Eq(powerup, kBrakka))) {
        kit::Destroy(self, other);
        return;
    }
    const double x = PlayerNum(V::x), y = PlayerNum(V::y);
    kit::Set(self, V::x, x);
    kit::Set(self, V::y, y);
    MoveCarried(self, other, kit::Get(self, V::bumper).Int(), x + kBumperDx, y + kBumperDy);
}

void qvl_Object_obj_spinner_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_spinner_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    DrawInPlace(self, other, kit::Num(self, V::sprite_index), kit::Num(self, V::image_index), x, kit::Num(self, V::y),
                PlayerNum(V::direct), 0, PlayerNum(V::image_alpha));
}

void qvl_Object_obj_spinner_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::visible, 1); });
    DestroyCarried(self, other, kit::Get(self, V::bumper).Int());
}
