// The question block and the coins. A question block is bumped once: an empty one throws its coin
// at the bump, a full one lets its item rise once it is back at rest; then it stays used. Coins
// are collected by touch, or knocked out by a block rising under them.
#include "blocks/Blocks.h"

using namespace parents;
using blocks::kEmpty;

namespace {

// A coin on a rising block pops out as a coin that counts itself; the P-coin's keeps its look.
void KnockOut(CInstance* self, CInstance* other, int sprite) {
    if (!kit::Lt(kit::Get(other, V::vspeed), 0)) return;
    const int coin = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_veggiecoin);
    if (sprite >= 0) kit::SetOf(coin, V::sprite_index, sprite);
    kit::Destroy(self, other);
}

}  // namespace

void blocks::MakeSolid(CInstance* self, CInstance* other, double xscale, double yscale) {
    const int solid = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid);
    if (xscale != 1) kit::SetOf(solid, V::image_xscale, xscale);
    if (yscale != 1) kit::SetOf(solid, V::image_yscale, yscale);
    kit::Set(self, V::mysolid, solid);
}

void blocks::Rest(CInstance* self) {
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::y, kit::Get(self, V::ystart));
}

int blocks::SproutItem(CInstance* self, CInstance* other, double x, double y, const kit::Value& item) {
    const int sprout = kit::Create(self, other, x, y, R::obj_powerupsprout);
    kit::SetOf(sprout, V::sprite_index, kit::CallScript(qvl_Script_scr_constant_get_sprite, self, other, item));
    return sprout;
}

int blocks::BecomeBumped(CInstance* self, CInstance* other, int object, double x, double y) {
    const int block = kit::Create(self, other, x, y, object);
    if (object == R::obj_block_triple) {
        for (int i = 0; i < 3; ++i) kit::SetOf(block, V::sprout, kit::Get(self, V::sprout, i), i);
    } else {
        kit::SetOf(block, V::sprout, kit::Get(self, V::sprout));
    }
    kit::With(self, other, block, [&] { Bump(self, other); });
    kit::Destroy(self, other);
    return block;
}

// ---- The question block ----

// The parent's Create is repeated rather than inherited, with the contents and the turning mark.
void qvl_Object_obj_block_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::sprout, kEmpty);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::ready, 0);
    blocks::MakeSolid(self, other);
}

// The bump: an empty block's coin comes at once.
void qvl_Object_obj_block_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::sprout, kEmpty)) kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_blockcoin);
}

// Back at rest: the contents come out, and the block stays used (`ready` is left at 1).
void qvl_Object_obj_block_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    blocks::Rest(self);
    const kit::Value sprout = kit::Get(self, V::sprout);
    if (kit::Ne(sprout, kEmpty)) blocks::SproutItem(self, other, kit::Num(self, V::x), kit::Num(self, V::y), sprout);
    kit::Set(self, V::sprite_index, R::spr_qblock_empty);
}

// ---- Coins ----

void qvl_Object_obj_coin_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
}

static_assert(R::obj_blockparent == 325);
void qvl_Object_obj_coin_Collision_325(CInstance* self, CInstance* other) {
    QVL_TRACE();
    KnockOut(self, other, -1);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_coin_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CollectCoin(self, other);
}

// The P-coin is there only while the P-switch shows it.
void qvl_Object_obj_pcoin_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
}

static_assert(R::obj_blockparent == 325);
void qvl_Object_obj_pcoin_Collision_325(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::visible, 1)) KnockOut(self, other, R::spr_pcoin);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_pcoin_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::visible, 1)) CollectCoin(self, other);
}
