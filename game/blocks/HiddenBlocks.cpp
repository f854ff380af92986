// Blocks that turn into a question block already in its bump when the player jumps into them from
// below: the invisible hidden blocks, which the player otherwise passes through, and the spiked
// block, whose spikes turn from side to side and hurt on the side they point to.
#include "blocks/Blocks.h"

using namespace parents;
using blocks::kEmpty;

namespace {

constexpr int kLongTurn = 100, kShortTurn = 16;   // steps the spikes point up or down, and sideways
constexpr double kThrowH = 1.5, kThrowV = -4;     // a player standing on the block when the spikes turn

// A player moving up whose top was below the block's bottom before this step's move.
bool FromBelow(CInstance* self, CInstance* player) {
    const double vspeed = kit::Num(player, V::vspeed);
    return vspeed < 0 && kit::Num(player, V::bbox_top) > kit::Num(self, V::bbox_bottom) + vspeed;
}

}  // namespace

// ---- Hidden blocks ----

void qvl_Object_obj_block_hidden_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprout, kEmpty);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_block_hidden_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (FromBelow(self, other)) blocks::BecomeBumped(self, other, R::obj_block, kit::Num(self, V::x), kit::Num(self, V::y));
}

void qvl_Object_obj_block_triple_hidden_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    for (int i = 0; i < 3; ++i) kit::Set(self, V::sprout, kEmpty, i);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_block_triple_hidden_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (FromBelow(self, other)) blocks::BecomeBumped(self, other, R::obj_block_triple, kit::Num(self, V::x),
                                                     kit::Num(self, V::y));
}

// ---- Spiked block: image_index 0 up, 1 right, 2 down, 3 left ----

void qvl_Object_obj_block_spiked_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprout, kEmpty);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::alarm, kLongTurn, 0);
}

// The spikes turn (4 wraps to 0 at the next animation update) and throw a player standing on top.
void qvl_Object_obj_block_spiked_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double index = kit::Num(self, V::image_index) + 1;
    kit::Set(self, V::image_index, index);
    kit::Set(self, V::alarm, index == 1 || index == 3 ? kShortTurn : kLongTurn, 0);
    const Box b = BoxOf(self);
    const kit::Value player = Find(self, other, b.l, b.t - 5, b.r, b.t, R::obj_vorlo, false);
    if (kit::Eq(player, kit::kNoone) || !kit::Lt(kit::GetOf(player.Int(), V::state), 2)) return;
    kit::SetOf(player.Int(), V::hspeed, kThrowH);
    kit::SetOf(player.Int(), V::vspeed, kThrowV);
}

// Jumped into from below while the spikes point up: a question block. Otherwise the strip one pixel
// outside the spiked side, short of both corners, hurts; the top spares a player in a shoe.
void qvl_Object_obj_block_spiked_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const Box b = BoxOf(self);
    const kit::Value index = kit::Get(self, V::image_index);
    const kit::Value under = Find(self, other, b.l, b.b, b.r, b.b + 1, R::obj_vorlo, false);
    if (kit::Ne(under, kit::kNoone) && kit::Eq(kit::GetOf(under.Int(), V::state), 2) && kit::Eq(index, 0)) {
        blocks::BecomeBumped(self, other, R::obj_block, kit::Num(self, V::x), kit::Num(self, V::y));
        return;
    }
    kit::Value hit = kit::kNoone;
    if (kit::Eq(index, 0)) {
        if (!kit::Eq(kit::GetGlobal(V::pallik), 2)) hit = Find(self, other, b.l + 1, b.t - 1, b.r - 1, b.t - 1, R::obj_vorlo, false);
    } else if (kit::Eq(index, 1)) {
        hit = Find(self, other, b.r + 1, b.t + 1, b.r + 1, b.b - 1, R::obj_vorlo, false);
    } else if (kit::Eq(index, 2)) {
        hit = Find(self, other, b.l + 1, b.b + 1, b.r - 1, b.b + 1, R::obj_vorlo, false);
    } else if (kit::Eq(index, 3)) {
        hit = Find(self, other, b.l - 1, b.t + 1, b.l - 1, b.b - 1, R::obj_vorlo, false);
    }
    if (kit::Ne(hit, kit::kNoone)) UserOf(self, other, hit.Int(), 0);
}
