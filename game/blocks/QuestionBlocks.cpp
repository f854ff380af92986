// The question blocks that give more than one thing: the multi-coin blocks (a coin at every bump
// while a timer runs; the mushroom kind ends in a mushroom), the coin-chain block, the triple block
// (three cells, each with its contents) and the large block (its item up to three times).
#include "blocks/Blocks.h"

using namespace parents;
using blocks::kEmpty;

namespace {

constexpr int kCoinTime = 200;    // steps after the first bump during which a multi-coin block gives coins
constexpr int kReleaseGap = 48;   // steps between a large block's releases
constexpr double kUsedFrame = 1;  // the used look of the triple and large blocks

// `cointime`: 0 never bumped, 1 timer running, 2 timer ran out, 3 the mushroom kind's last bump taken.
void StartTimer(CInstance* self) {
    kit::Set(self, V::cointime, 1);
    kit::Set(self, V::alarm, kCoinTime, 2);
}

void Coin(CInstance* self, CInstance* other, double x, double y) { kit::Create(self, other, x, y, R::obj_blockcoin); }

// The three 16-px kinds start alike: no contents of their own, the block animating.
void SmallCreate(CInstance* self, CInstance* other, bool timer) {
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::ready, 0);
    if (timer) kit::Set(self, V::cointime, 0);
    blocks::MakeSolid(self, other);
}

// Items the large block gives three times; any other item comes once.
bool Repeats(const kit::Value& item) {
    for (double c : {1.0, -18.0, -20.0, -21.0})
        if (kit::Eq(item, c)) return true;
    return false;
}

}  // namespace

// ---- Multi-coin block ----

void qvl_Object_obj_block_multicoin_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SmallCreate(self, other, true);
}

void qvl_Object_obj_block_multicoin_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Coin(self, other, kit::Num(self, V::x), kit::Num(self, V::y));
    if (Is(self, V::cointime, 0)) StartTimer(self);
}

void qvl_Object_obj_block_multicoin_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::cointime, 2);
}

// The first bounce to end after the timer leaves the block used.
void qvl_Object_obj_block_multicoin_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    blocks::Rest(self);
    if (Is(self, V::cointime, 2)) kit::Set(self, V::sprite_index, R::spr_qblock_empty);
    else kit::Set(self, V::ready, 0);
}

// ---- Multi-coin block that ends in a mushroom ----

void qvl_Object_obj_block_multicoin_shroom_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SmallCreate(self, other, true);
}

// The first bump after the timer gives no coin: it is the mushroom's.
void qvl_Object_obj_block_multicoin_shroom_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::cointime, 0)) StartTimer(self);
    else if (Is(self, V::cointime, 2)) kit::Set(self, V::cointime, 3);
    if (kit::Lt(kit::Get(self, V::cointime), 2)) Coin(self, other, kit::Num(self, V::x), kit::Num(self, V::y));
}

void qvl_Object_obj_block_multicoin_shroom_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::cointime, 2);
}

void qvl_Object_obj_block_multicoin_shroom_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    blocks::Rest(self);
    if (!Is(self, V::cointime, 3)) {
        kit::Set(self, V::ready, 0);
        return;
    }
    kit::Set(self, V::sprite_index, R::spr_qblock_empty);
    const int sprout = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_powerupsprout);
    kit::SetOf(sprout, V::sprite_index, R::spr_mushroom);
}

// ---- Coin-chain block: nothing at the bump, the chain once at rest ----

void qvl_Object_obj_block_coinchain_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SmallCreate(self, other, false);
}

void qvl_Object_obj_block_coinchain_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    blocks::Rest(self);
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_coinchain);
    kit::Set(self, V::sprite_index, R::spr_qblock_empty);
}

// ---- Triple block: cell i at x + 16 i ----

void qvl_Object_obj_block_triple_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    for (int i = 0; i < 3; ++i) kit::Set(self, V::sprout, kEmpty, i);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::ready, 0);
    blocks::MakeSolid(self, other, 3);
}

// Every empty cell throws its coin at once.
void qvl_Object_obj_block_triple_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    for (int i = 0; i < 3; ++i)
        if (kit::Eq(kit::Get(self, V::sprout, i), kEmpty)) Coin(self, other, x + 16 * i, y);
}

void qvl_Object_obj_block_triple_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    blocks::Rest(self);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    for (int i = 0; i < 3; ++i) {
        const kit::Value item = kit::Get(self, V::sprout, i);
        if (kit::Ne(item, kEmpty)) blocks::SproutItem(self, other, x + 16 * i, y, item);
    }
    kit::Set(self, V::image_index, kUsedFrame);
}

// ---- Large block: 2 × 2 cells, releases centred at x + 8 ----

void qvl_Object_obj_block_large_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::sprout, kEmpty);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::ready, 0);
    blocks::MakeSolid(self, other, 2, 2);
}

void qvl_Object_obj_block_large_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_krumpf);
    if (Is(self, V::sprout, kEmpty)) Coin(self, other, kit::Num(self, V::x) + 8, kit::Num(self, V::y));
}

// At rest `ready` becomes the release count: it stays 1 for an item that comes three times, 3 for
// one that comes once, and the releases raise it to 4.
void qvl_Object_obj_block_large_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    blocks::Rest(self);
    const kit::Value item = kit::Get(self, V::sprout);
    if (kit::Ne(item, kEmpty)) {
        if (!Repeats(item)) kit::Set(self, V::ready, 3);
        kit::Set(self, V::alarm, 1, 2);
    }
    kit::Set(self, V::image_index, kUsedFrame);
}

void qvl_Object_obj_block_large_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Lt(kit::Get(self, V::ready), 4)) return;
    kit::Set(self, V::ready, kit::Num(self, V::ready) + 1);
    const int sprout = blocks::SproutItem(self, other, kit::Num(self, V::x) + 8, kit::Num(self, V::y), kit::Get(self, V::sprout));
    kit::SetOf(sprout, V::bounce, 1);
    kit::Set(self, V::alarm, kReleaseGap, 2);
}
