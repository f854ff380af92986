// The flintak hangs under a block facing the player. Now and then it looks for the player lower
// down; seeing one, it drops with a cry, drifts toward the side it faced, slows under a pull that
// points up, rises again and grabs the next ceiling it meets from below. Under open sky it flies up
// out of the room. Its vertical move replaces the physics parent's; walls and the keeping apart are
// the parents'.
#include "ground_enemies/GroundEnemy.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr int kFirstLook = 200, kLookAgain = 60, kAfterGrab = 120;
constexpr double kPull = 0.1, kUp = 90;
constexpr double kDrop = 4, kRiseCap = -2, kOffTheFloor = -0.5;
constexpr double kGrabFrom = 5;  // a ceiling whose bottom is this far below y or more is not grabbed
constexpr int kDriftAfter = 2;

bool PlayerThere(CInstance* self, CInstance* other) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo));
}

// Rising into a solid from below: it hangs there, looking again a while later.
void Grab(CInstance* self, CInstance* other) {
    const Box b = BoxOf(self);
    const kit::Value solid = Find(self, other, b.l, b.t, b.r, b.t + kit::Num(self, V::vspeed), R::obj_solid, true);
    if (kit::Eq(solid, kit::kNoone)) return;
    const double bottom = kit::GetOf(solid.Int(), V::bbox_bottom).Real();
    if (!kit::Gt(kit::Get(self, V::y), bottom - kGrabFrom)) return;
    kit::Set(self, V::y, bottom + 1);
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::gravity, 0);
    kit::Set(self, V::sprite_index, R::spr_flintak);
    kit::Set(self, V::alarm, kAfterGrab, 0);
}

}  // namespace

void qvl_Object_obj_flintak_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ground::EnemyStart(self);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::gravity_direction, kUp);
    kit::Set(self, V::alarm, kFirstLook, 0);
}

// Its vertical move: the grab and the rise cap while rising, the hang (facing the player) or the
// pull, and the turn upward off a floor or slope.
void qvl_Object_obj_flintak_Other_14(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Lt(kit::Get(self, V::vspeed), 0)) {
        Grab(self, other);
        if (kit::Lt(kit::Get(self, V::vspeed), kRiseCap)) kit::Set(self, V::vspeed, kRiseCap);
    }
    Box b = BoxOf(self);
    if (Is(self, V::gravity, 0) && Rect(self, other, b.l, b.t - 1, b.r, b.t, R::obj_solid, false)) {
        if (PlayerThere(self, other))
            kit::Set(self, V::direct, kit::Le(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x)) ? -1 : 1);
    } else {
        kit::Set(self, V::gravity, kPull);
    }
    b = BoxOf(self);
    const double below = b.b + kit::Num(self, V::vspeed);
    if (Rect(self, other, b.l, b.b, b.r, below, R::obj_solidtop, false) || Rect(self, other, b.l, b.b, b.r, below, R::obj_slopeparent, true))
        kit::Set(self, V::vspeed, kOffTheFloor);
}

// The look down: a player anywhere lower sets it off, a pixel off the ceiling so the pull takes it.
void qvl_Object_obj_flintak_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!PlayerThere(self, other) || !kit::Gt(kit::GetOf(R::obj_vorlo, V::y), kit::Get(self, V::y))) {
        kit::Set(self, V::alarm, kLookAgain, 0);
        return;
    }
    kit::Set(self, V::vspeed, kDrop);
    kit::Set(self, V::y, kit::Num(self, V::y) + 1);
    kit::Set(self, V::sprite_index, R::spr_flintak_fly);
    kit::Play(self, other, R::snd_flintak);
    kit::Set(self, V::alarm, kDriftAfter, 1);
}

void qvl_Object_obj_flintak_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, kit::Get(self, V::direct));
}

void qvl_Object_obj_flintak_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_flintak_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
