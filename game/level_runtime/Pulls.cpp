// Pulling things out of the ground, and the dream-world enemies: the player stands on them, rides
// along, and pulls them up to carry. The pull itself is the puller's; these only offer it.
#include "level_runtime/Parents.h"

namespace {

using namespace parents;

constexpr double kStandAbove = 26, kFlatStandAbove = 10, kFlat = 10;
constexpr double kBandAbove = 5, kBandBelow = 4;
constexpr double kPlayerHeight = 32, kHands = 11;

// The player's id when it touches the band along this object's top edge, else noone.
kit::Value OnTop(CInstance* self, CInstance* other) {
    const Box b = BoxOf(self);
    return Find(self, other, b.l, b.t - kBandAbove, b.r, b.t + kBandBelow, R::obj_vorlo, false);
}

// The puller takes the player's place and names what it pulls.
void OfferPull(CInstance* self, CInstance* other) {
    if (!kit::Cond(kit::CallScript(qvl_Script_scr_canpull, self, other))) return;
    const int puller = kit::Create(self, other, kit::GetOf(R::obj_vorlo, V::x).Real(), kit::GetOf(R::obj_vorlo, V::y).Real(),
                                   R::obj_puller);
    kit::SetOf(puller, V::pulled, kit::Get(self, V::id));
    UserOf(self, other, puller, 0);
}

}  // namespace

void qvl_Object_obj_pullparent_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::isheavy, 0);
    kit::Set(self, V::image_speed, 0.15);
}

void qvl_Object_obj_pullparent_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value player = OnTop(self, other);
    if (kit::Eq(player, kit::kNoone)) return;
    const kit::Value py = kit::GetOf(player.Int(), V::y);
    const double y = kit::Num(self, V::y);
    // A flat object is stood on lower down than a tall one.
    const bool above = kit::Lt(py, y - kStandAbove) ||
                       (kit::Lt(py, y - kFlatStandAbove) && kit::Lt(kit::Get(self, V::sprite_height), kFlat));
    if (above) OfferPull(self, other);
}

// The pull is over: a small vegetable in the player's hands instead of the tuft.
void qvl_Object_obj_pullparent_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::GetOf(R::obj_vorlo, V::x).Real() - 8, kit::GetOf(R::obj_vorlo, V::y).Real() - 5,
                R::obj_vegetable_small);
    kit::SetOf(R::obj_vorlo, V::holding, 1);
    kit::Destroy(self, other);
}

void qvl_Object_obj_drowskenemyparent_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::mytop, kit::Create(self, other, kit::Num(self, V::x) - 8, kit::Num(self, V::y), R::obj_solidtop));
    kit::Set(self, V::isheavy, 0);
}

void qvl_Object_obj_drowskenemyparent_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::Get(self, V::mytop).Int(), [&] { kit::Destroy(s, o); });
}

// After the motion: the platform follows the enemy, a player on it rides along unless a wall is
// beside it, and may pull the enemy up.
void qvl_Object_obj_drowskenemyparent_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value top = kit::Get(self, V::mytop);
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, top))) return;
    kit::SetOf(top.Int(), V::x, kit::Get(self, V::bbox_left));
    kit::SetOf(top.Int(), V::y, kit::Call(B::round, self, other, kit::Get(self, V::y)));
    const kit::Value player = OnTop(self, other);
    if (kit::Eq(player, kit::kNoone)) return;
    const int p = player.Int();
    if (!kit::Lt(kit::GetOf(p, V::y), kit::Num(self, V::y) - kStandAbove) || !kit::Lt(kit::GetOf(p, V::state), 2)) return;
    kit::SetOf(p, V::y, std::ceil(kit::Num(self, V::bbox_top) - kPlayerHeight));
    const kit::Value h = kit::Get(self, V::hspeed);
    const double pt = kit::GetOf(p, V::bbox_top).Real(), pb = kit::GetOf(p, V::bbox_bottom).Real();
    const auto clear = [&](double edge) {
        const double line = edge + h.Real();
        return !Rect(self, other, line, pt, line, pb - 1, R::obj_solid, false);
    };
    if ((kit::Gt(h, 0) && clear(kit::GetOf(p, V::bbox_right).Real())) ||
        (kit::Lt(h, 0) && clear(kit::GetOf(p, V::bbox_left).Real())))
        kit::SetOf(p, V::x, kit::GetOf(p, V::x).Real() + h.Real());
    OfferPull(self, other);
}

int parents::CarriedForm(CInstance* self, CInstance* other) {
    const int carried = kit::Create(self, other, kit::GetOf(R::obj_vorlo, V::x).Real(),
                                    kit::GetOf(R::obj_vorlo, V::y).Real() + kHands, R::obj_vegenemy);
    kit::SetOf(carried, V::sprite_index, kit::Get(self, V::sprite_index));
    kit::SetOf(carried, V::image_index, kit::Get(self, V::image_index));
    kit::SetOf(R::obj_vorlo, V::holding, 1);
    return carried;
}

bool parents::SpinOntoCarrier(CInstance* player, CInstance* other, const kit::Value& floor) {
    constexpr int kCollisionEvent = 4;
    CInstance* s = player;
    CInstance* o = other;
    kit::With(s, o, R::obj_drowskenemyparent, [&] {
        if (kit::Eq(kit::Get(s, V::mytop), floor)) kit::EventPerform(s, o, kCollisionEvent, R::obj_vorlo);
    });
    return !kit::Cond(kit::Call(B::instance_exists, player, other, floor));
}

// Pulled up: the enemy becomes the carried form in the player's hands.
void qvl_Object_obj_drowskenemyparent_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    parents::CarriedForm(self, other);
    kit::Destroy(self, other);
}
