// The fire-spitting flowers: volleys of one shot, or two 30 steps apart one time in four, the
// spitting pose held 30 steps past the last shot and the next volley 16 to 64 steps after that.
// The idle frames are turned by hand every 7 steps. The red and the blue flower send each fire
// toward the player's side (left when the player is at the flower's middle or left of it), the green
// one straight up; the blue walks, re-aimed at the player every 48 steps (right at the middle).
// The three kinds share one body and differ only in their row.
#include "ground_enemies/GroundEnemy.h"

namespace {

struct Kind {
    bool aims;
    bool walks;
};
constexpr Kind kRed{true, false}, kGreen{false, false}, kBlue{true, true};

constexpr int kIdleTick = 7, kWalkStart = 2, kFirstReAim = 50, kReAim = 48, kNextShot = 30;
constexpr double kPose = 2;
constexpr double kMiddle = 8;
constexpr double kWalk = 0.5, kDrift = 1;

bool Player(CInstance* self, CInstance* other) { return kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)); }
double Random(CInstance* self, CInstance* other, double n) { return kit::Call(B::random, self, other, n).Real(); }

void Create(CInstance* self, CInstance* other, const Kind& kind) {
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 1);
    kit::Set(self, V::fire, 0);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::alarm, kIdleTick, 0);
    kit::Set(self, V::alarm, 32 + Random(self, other, 64), 1);
    if (!kind.walks) return;
    kit::Set(self, V::alarm, kFirstReAim, 2);
    kit::Set(self, V::alarm, kWalkStart, 10);
}

// Frames 0 and 1 in turn; the spitting pose stays until the volley ends.
void Idle(CInstance* self) {
    const kit::Value frame = kit::Get(self, V::image_index);
    if (kit::Ne(frame, kPose)) kit::Set(self, V::image_index, kit::Eq(frame, 0) ? 1 : 0);
    kit::Set(self, V::alarm, kIdleTick, 0);
}

// A second shot only one time in four; the chance is drawn only for it, so a seeded run repeats.
void Volley(CInstance* self, CInstance* other, const Kind& kind) {
    const kit::Value fire = kit::Get(self, V::fire);
    const bool shoot = kit::Eq(fire, 0) || (kit::Eq(fire, 1) && Random(self, other, 100) > 75);
    if (!shoot) {
        kit::Set(self, V::fire, 0);
        kit::Set(self, V::image_index, 0);
        kit::Set(self, V::alarm, 16 + Random(self, other, 48), 1);
        return;
    }
    kit::Set(self, V::fire, fire.Real() + 1);
    kit::Set(self, V::image_index, kPose);
    const int shot = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_fumbrelfire);
    if (kind.aims && Player(self, other)) {
        const bool left = kit::Le(kit::GetOf(R::obj_vorlo, V::x), kit::NumOf(shot, V::x) + kMiddle);
        kit::SetOf(shot, V::hspeed, left ? -kDrift : kDrift);
    }
    kit::Set(self, V::alarm, kNextShot, 1);
}

void ReAim(CInstance* self, CInstance* other) {
    if (Player(self, other)) {
        const bool left = kit::Lt(kit::GetOf(R::obj_vorlo, V::x), kit::Num(self, V::x) + kMiddle);
        kit::Set(self, V::hspeed, left ? -kWalk : kWalk);
    }
    kit::Set(self, V::alarm, kReAim, 2);
}

}  // namespace

void qvl_Object_obj_fumbrel_red_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Create(self, other, kRed);
}
void qvl_Object_obj_fumbrel_red_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Idle(self);
}
void qvl_Object_obj_fumbrel_red_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Volley(self, other, kRed);
}

void qvl_Object_obj_fumbrel_green_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Create(self, other, kGreen);
}
void qvl_Object_obj_fumbrel_green_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Idle(self);
}
void qvl_Object_obj_fumbrel_green_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Volley(self, other, kGreen);
}

void qvl_Object_obj_fumbrel_blue_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Create(self, other, kBlue);
}
void qvl_Object_obj_fumbrel_blue_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Idle(self);
}
void qvl_Object_obj_fumbrel_blue_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Volley(self, other, kBlue);
}
void qvl_Object_obj_fumbrel_blue_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ReAim(self, other);
}
