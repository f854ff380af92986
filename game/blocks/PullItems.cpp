// What comes out of the ground when the player has pulled it (user event 7, fired by the puller):
// every item makes its result, fills the player's hands when the result is carried, adds its
// extras, takes away the terrain it stood on and is gone, in that order. A Create of its own here
// replaces the pull parent's, so each one sets its weight and its animation itself.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kTuftSpeed = 0.15;
constexpr double kHandsX = -8, kHandsY = -5;   // a vegetable born in the hands, from the player
constexpr double kBlockHandsY = 11;            // a block born in the hands, under the player's origin

double PlayerX() { return kit::GetOf(R::obj_vorlo, V::x).Real(); }
double PlayerY() { return kit::GetOf(R::obj_vorlo, V::y).Real(); }
void Hold() { kit::SetOf(R::obj_vorlo, V::holding, 1); }

void Start(CInstance* self, double heavy, bool animated) {
    kit::Set(self, V::isheavy, heavy);
    if (animated) kit::Set(self, V::image_speed, kTuftSpeed);
}

// The terrain an item stands on, made with it and named in `slot`.
void Stand(CInstance* self, CInstance* other, const CompiledVariable& slot, int terrain) {
    kit::Set(self, slot, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), terrain));
}
void Unstand(CInstance* self, CInstance* other, const CompiledVariable& slot) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::Get(self, slot).Int(), [&] { kit::Destroy(s, o); });
}

// A heavy turnip tears the ground: the break sound and four clods, two up-right, two up-left.
void Clods(CInstance* self, CInstance* other) {
    kit::Play(self, other, R::snd_break);
    Shatter(self, other, -1);
}

// A carried result in the player's hands.
void ToHands(CInstance* self, CInstance* other, double x, double y, int object) {
    kit::Create(self, other, x, y, object);
    Hold();
}

}  // namespace

// ---- Creates ----

void qvl_Object_obj_veggie_large_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Start(self, 1, true);
}

void qvl_Object_obj_veggie_multicoin_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Start(self, 1, true);
}

// A mushroom unless the level says which item the sprout holds.
void qvl_Object_obj_veggie_sprout_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Start(self, 0, true);
    kit::Set(self, V::sprout, 1);
}

void qvl_Object_obj_powblock_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Start(self, 0, true);
    Stand(self, other, V::mysolid, R::obj_solid);
}

void qvl_Object_obj_mblock_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Start(self, 0, false);
    Stand(self, other, V::mysolid, R::obj_solid);
}

void qvl_Object_obj_pullmush_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Start(self, 0, false);
    Stand(self, other, V::mysolid, R::obj_solid);
}

// The sand lies still; only its one-way top holds the player up.
void qvl_Object_obj_digsand_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Start(self, 0, false);
    kit::Set(self, V::image_speed, 0);
    Stand(self, other, V::mytop, R::obj_solidtop);
}

// ---- Pulled ----

void qvl_Object_obj_veggie_large_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ToHands(self, other, PlayerX() + kHandsX, PlayerY() + kHandsY, R::obj_vegetable_large);
    Clods(self, other);
    kit::Destroy(self, other);
}

void qvl_Object_obj_veggie_coin_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_veggiecoin);
    kit::Destroy(self, other);
}

// Five coins from one spot: straight up, then two each way at two speeds; the hands stay empty.
void qvl_Object_obj_veggie_multicoin_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Clods(self, other);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y) - 1;
    kit::Create(self, other, x, y, R::obj_multiveggiecoin);
    for (double h : {1.5, 0.75, -0.75, -1.5}) kit::SetOf(kit::Create(self, other, x, y, R::obj_multiveggiecoin), V::hspeed, h);
    kit::Destroy(self, other);
}

// The sprout's item looks like what it holds and sets off the way the player faces.
void qvl_Object_obj_veggie_sprout_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int item = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) - 1, R::obj_grasspowerup);
    kit::SetOf(item, V::hspeed, kit::GetOf(R::obj_vorlo, V::direct));
    kit::SetOf(item, V::sprite_index, kit::CallScript(qvl_Script_scr_constant_get_sprite, self, other, kit::Get(self, V::sprout)));
    kit::Destroy(self, other);
}

void qvl_Object_obj_veggie_bomb_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ToHands(self, other, PlayerX() + kHandsX, PlayerY() + kHandsY, R::obj_grassbomb);
    kit::Destroy(self, other);
}

void qvl_Object_obj_veggie_shell_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ToHands(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_vexo2shellup);
    kit::Destroy(self, other);
}

void qvl_Object_obj_powblock_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ToHands(self, other, PlayerX(), PlayerY() + kBlockHandsY, R::obj_pow);
    Unstand(self, other, V::mysolid);
    kit::Destroy(self, other);
}

void qvl_Object_obj_mblock_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ToHands(self, other, PlayerX(), PlayerY() + kBlockHandsY, R::obj_mblockup);
    Unstand(self, other, V::mysolid);
    kit::Destroy(self, other);
}

void qvl_Object_obj_pullmush_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) - 16, R::obj_mushroom);
    Unstand(self, other, V::mysolid);
    kit::Destroy(self, other);
}

// The sand flies off as a puff in its own look and leaves a hole.
void qvl_Object_obj_digsand_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::SetOf(kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_smoke), V::sprite_index,
               R::spr_digsand);
    Unstand(self, other, V::mytop);
    kit::Destroy(self, other);
}
