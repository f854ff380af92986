// The blue POW block shakes the screen at every bump and stays; the roulette block cycles through
// its prizes until a bump stops it, gives the one it shows once back at rest, and is spent.
#include <algorithm>
#include <array>
#include <cmath>

#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kPowSpeed = 0.15;
constexpr double kRouletteSpeed = 0.0625;   // a picture every 16 steps
constexpr int kLeafFrame = 3;               // the leaf comes out as itself, not through a sprout

// The prize of each picture, in the order the roulette sprite shows them.
const std::array<int, 36>& Prizes() {
    static const std::array<int, 36> prizes = {
        R::spr_mushroom,       R::spr_fireflower,    R::spr_hammersuit,  -1,
        R::spr_brakkasuit,     R::spr_frogsuit,      R::spr_bombshroom,  R::spr_iceflower,
        R::spr_superflower,    R::spr_carrot,        R::spr_ninjasuit,   R::spr_beeshroom,
        R::spr_blueshell,      R::spr_penguinsuit,   R::spr_propellershroom, R::spr_boomerangflower,
        R::spr_walljumpshroom, R::spr_acorn,         R::spr_cloudflower, R::spr_rockshroom,
        R::spr_pyreflower,     R::spr_flintaksuit,   R::spr_karatesuit,  R::spr_regalcrown,
        R::spr_hatch,          R::spr_hatch_r,       R::spr_hatch_y,     R::spr_hatch_b,
        R::spr_pellodshoe,     R::spr_fizzolshoe,    R::spr_grumbalshoe, R::spr_cirrikshoe,
        R::spr_1up,            R::spr_star,          R::spr_poison,      R::spr_3upmoon,
    };
    return prizes;
}

void Rest(CInstance* self, CInstance* other) {
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::mysolid, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid));
}

}  // namespace

// ---- Blue POW block ----

void qvl_Object_obj_block_pow_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Rest(self, other);
    kit::Set(self, V::image_speed, kPowSpeed);
}

// The blast covers the view wherever the block itself is.
void qvl_Object_obj_block_pow_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_krumpf);
    kit::Create(self, other, kit::Get(self, V::view_xview, 0).Real(), kit::Get(self, V::view_yview, 0).Real(), R::obj_powkiller);
}

// ---- Roulette block ----

void qvl_Object_obj_block_view_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Rest(self, other);
    kit::Set(self, V::image_speed, kRouletteSpeed);
}

// The picture at the hit is the prize.
void qvl_Object_obj_block_view_Other_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
}

// Back at rest: out comes the prize, and `ready` stays 1 so no bump comes again.
void qvl_Object_obj_block_view_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::y, kit::Get(self, V::ystart));
    const int frame = std::clamp(static_cast<int>(std::floor(kit::Num(self, V::image_index))), 0, 35);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (frame == kLeafFrame) {
        kit::Create(self, other, x, y, R::obj_leaf);
    } else {
        const int sprout = kit::Create(self, other, x, y, R::obj_powerupsprout);
        kit::SetOf(sprout, V::sprite_index, Prizes()[frame]);
    }
    kit::Set(self, V::sprite_index, R::spr_viewblock_em);
}
