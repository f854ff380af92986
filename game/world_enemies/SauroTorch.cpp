// The fire-breathing dinosaur: a walker that tries every 200 steps of walking to stop and breathe
// fire for 100 steps, forward when the player is in front of it and straight up when the player is
// behind it. It breathes only standing and with the player more than 32 px away; otherwise it
// tries again every step. The breath never turns it: it walks on the way it faced.
#include "ground_enemies/GroundEnemy.h"

namespace {
constexpr int kWalkBetween = 200, kBreath = 100, kRetry = 1;
constexpr double kNear = 32;

// Where the flame goes and how the dinosaur stands meanwhile.
struct Flame {
    double dx, dy;
    bool forward;   // the sideways flame, else the rising one
    bool leftward;  // the sideways flame mirrored
    double frame;
};
constexpr Flame kRising{-8, -45, false, false, 0};
constexpr Flame kForwardRight{6, 0, true, false, 1};
constexpr Flame kForwardLeft{-54, 0, true, true, 1};

void EndFlame(CInstance* self, CInstance* other) {
    kit::With(self, other, kit::Get(self, V::myflames).Int(), [&] { kit::Destroy(self, other); });
}
}  // namespace

void qvl_Object_obj_saurotorch_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::myflames, kit::kNoone);
    kit::Set(self, V::alarm, kWalkBetween, 0);
    kit::Set(self, V::alarm, 2, 10);
}

void qvl_Object_obj_saurotorch_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x);
    const bool player = kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo));
    const kit::Value px = player ? kit::GetOf(R::obj_vorlo, V::x) : kit::Value(0);
    if (!kit::Eq(kit::Get(self, V::gravity), 0) || !player || !(kit::Lt(px, x - kNear) || kit::Gt(px, x + kNear))) {
        kit::Set(self, V::alarm, kRetry, 0);
        return;
    }
    kit::Set(self, V::sprite_index, R::spr_saurotorch_blow);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::hspeed, 0);
    const bool right = kit::Eq(kit::Get(self, V::direct), 1);
    const bool behind = right ? kit::Le(px, x) : kit::Ge(px, x);
    const Flame& f = behind ? kRising : right ? kForwardRight : kForwardLeft;
    const int flame = kit::Create(self, other, x + f.dx, kit::Num(self, V::y) + f.dy, R::obj_sauroflames);
    if (f.forward) kit::SetOf(flame, V::sprite_index, R::spr_sauroflame_stleft);
    if (f.leftward) kit::SetOf(flame, V::otherway, 1);
    kit::Set(self, V::myflames, flame);
    kit::Set(self, V::image_index, f.frame);
    kit::Set(self, V::alarm, kBreath, 1);
}

// The flame goes (its id stays in myflames) and the walk goes on the way it faced.
void qvl_Object_obj_saurotorch_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    EndFlame(self, other);
    kit::Set(self, V::hspeed, kit::Num(self, V::direct) / 2);
    kit::Set(self, V::sprite_index, R::spr_saurotorch);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::alarm, kWalkBetween, 0);
}

void qvl_Object_obj_saurotorch_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    const int flat = kit::Create(self, other, x.Real(), kit::Num(self, V::y), R::obj_stomped);
    kit::SetOf(flat, V::sprite_index, R::spr_saurotorch_sq);
    kit::SetOf(flat, V::image_xscale, kit::Get(self, V::direct));
    kit::Destroy(self, other);
}

// However it ends, a burning flame goes with it.
void qvl_Object_obj_saurotorch_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    EndFlame(self, other);
}

void qvl_Object_obj_saurotorch_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
