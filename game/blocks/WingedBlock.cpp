// The winged block: a solid question block that flies in a circle (from a turning marker on its
// cell) or drifts between direction markers, carries a player standing on it, pushes a player it
// flies into, and becomes a bumped question block where the player jumps into it from below.
#include <cmath>

#include "blocks/Blocks.h"
#include "mechanisms/Markers.h"

using namespace parents;

namespace {

constexpr double kFeet = 31;    // the player's feet below its y, in every form
constexpr double kRideBand = 5; // how far above the block's top the rider's feet may be

bool LineHasSolid(CInstance* self, CInstance* other, double x, double y1, double y2) {
    return kit::Ne(kit::Call(B::collision_line, self, other, x, y1, x, y2, R::obj_solid, 0, 0), kit::kNoone);
}

}  // namespace

void qvl_Object_obj_block_winged_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprout, blocks::kEmpty);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::type, 0);
}

// Its markers exist by now: the level controller runs this after building the whole section.
void qvl_Object_obj_block_winged_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TurningRoomStart(self, other, true);
}

static_assert(R::obj_up == 538);
void qvl_Object_obj_block_winged_Collision_538(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_up);
}

static_assert(R::obj_down == 539);
void qvl_Object_obj_block_winged_Collision_539(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_down);
}

static_assert(R::obj_left == 540);
void qvl_Object_obj_block_winged_Collision_540(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_left);
}

static_assert(R::obj_right == 541);
void qvl_Object_obj_block_winged_Collision_541(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_right);
}

// A player in the air touching its underside, at any speed: a question block where it was hit,
// keeping the winged look until it comes to rest.
void qvl_Object_obj_block_winged_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const Box b = BoxOf(self);
    const kit::Value player = Find(self, other, b.l, b.b, b.r, b.b + 1, R::obj_vorlo, false);
    if (kit::Eq(player, kit::kNoone) || !kit::Eq(kit::GetOf(player.Int(), V::state), 2)) return;
    const int block = blocks::BecomeBumped(self, other, R::obj_block, kit::Num(self, V::x), kit::Num(self, V::y));
    kit::SetOf(block, V::sprite_index, R::spr_qblock_winged);
}

// After the move: the turn of a circling block, then the rider kept on top and carried sideways
// unless a solid is in its way, then a player in the way pushed along, wall or no wall.
void qvl_Object_obj_block_winged_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::Turn(self);
    const Box b = BoxOf(self);
    const double hspeed = kit::Num(self, V::hspeed);
    const kit::Value found = Find(self, other, b.l, b.t - kRideBand, b.r, b.t + 4, R::obj_vorlo, false);
    if (kit::Ne(found, kit::kNoone)) {
        const int p = found.Int();
        const auto of = [p](const CompiledVariable& v) { return kit::GetOf(p, v).Real(); };
        if (of(V::y) < kit::Num(self, V::y) - (kFeet - kRideBand) && kit::Lt(kit::GetOf(p, V::state), 2)) {
            kit::SetOf(p, V::y, std::ceil(b.t - (kFeet + 1)));
            const double edge = (hspeed > 0 ? of(V::bbox_right) : of(V::bbox_left)) + hspeed;
            if (hspeed != 0 && !LineHasSolid(self, other, edge, of(V::bbox_top), of(V::bbox_bottom) - 1))
                kit::SetOf(p, V::x, of(V::x) + hspeed);
        }
    }
    kit::Value pushed = kit::kNoone;
    if (hspeed > 0) pushed = Find(self, other, b.r, b.t + 1, b.r + hspeed, b.b, R::obj_vorlo, false);
    else if (hspeed < 0) pushed = Find(self, other, b.l + hspeed, b.t + 1, b.l, b.b, R::obj_vorlo, false);
    if (kit::Ne(pushed, kit::kNoone)) kit::SetOf(pushed.Int(), V::x, kit::GetOf(pushed.Int(), V::x).Real() + hspeed);
}
