// The scorch sun's pace-maker: an invisible point moving in screen pixels, which the sun follows
// from the view's corner. It spins at the right spot, pauses, swoops along a half circle to the
// left spot, spins there, pauses and swoops back; a spin starts only while the player stands
// strictly inside the sun's zone, and waits where the pace-maker is until then.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

enum Phase { kStill = 0, kSpinRight = 1, kSpinLeft = 2, kSwoopLeft = 3, kSwoopRight = 4 };
constexpr double kRightSpot = 288, kLeftSpot = 80, kSpotY = 48;
constexpr double kSpeed = 4;
constexpr double kDown = 270;
constexpr double kSpinTurn = 15, kSwoopTurn = 2;
constexpr double kSpin = 120, kPause = 15, kSwoop = 90;
constexpr double kFirstSpin = 10;

bool PlayerInZone(CInstance* self, CInstance* other) {
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return false;
    const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
    return kit::Lt(kit::Get(self, V::xmin), px) && kit::Lt(px, kit::Get(self, V::xmax));
}

void At(CInstance* self, double x) {
    kit::Set(self, V::x, x);
    kit::Set(self, V::y, kSpotY);
}

// A spin from the spot, starting straight down, once the player is in the zone; until then it
// stays where it is and looks again next step.
void Spin(CInstance* self, CInstance* other, Phase phase, int alarm, int next, double spot) {
    if (!PlayerInZone(self, other)) {
        kit::Set(self, V::ready, kStill);
        kit::Set(self, V::speed, 0);
        kit::Set(self, V::alarm, 1, alarm);
        return;
    }
    kit::Set(self, V::ready, phase);
    kit::Set(self, V::speed, kSpeed);
    kit::Set(self, V::alarm, kSpin, next);
    kit::Set(self, V::direction, kDown);
    At(self, spot);
}

void Pause(CInstance* self, int next, double spot) {
    kit::Set(self, V::ready, kStill);
    kit::Set(self, V::speed, 0);
    kit::Set(self, V::alarm, kPause, next);
    At(self, spot);
}

void Swoop(CInstance* self, Phase phase, int next) {
    kit::Set(self, V::ready, phase);
    kit::Set(self, V::speed, kSpeed);
    kit::Set(self, V::alarm, kSwoop, next);
    kit::Set(self, V::direction, kDown);
}

}  // namespace

void qvl_Object_obj_scorchsun_movement_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, kStill);
    kit::Set(self, V::alarm, kFirstSpin, 0);
}

void qvl_Object_obj_scorchsun_movement_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Spin(self, other, kSpinRight, 0, 1, kRightSpot);
}
void qvl_Object_obj_scorchsun_movement_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    Pause(self, 2, kRightSpot);
}
void qvl_Object_obj_scorchsun_movement_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    Swoop(self, kSwoopLeft, 3);
}
void qvl_Object_obj_scorchsun_movement_Alarm_3(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Spin(self, other, kSpinLeft, 3, 4, kLeftSpot);
}
void qvl_Object_obj_scorchsun_movement_Alarm_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    Pause(self, 5, kLeftSpot);
}
void qvl_Object_obj_scorchsun_movement_Alarm_5(CInstance* self, CInstance*) {
    QVL_TRACE();
    Swoop(self, kSwoopRight, 0);
}

// Anticlockwise on screen at the right spot, clockwise at the left; each swoop curves toward the
// other spot. The runner keeps the direction within a turn.
void qvl_Object_obj_scorchsun_movement_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    double turn = 0;
    switch (static_cast<int>(kit::Num(self, V::ready))) {
        case kSpinRight: turn = kSpinTurn; break;
        case kSpinLeft: turn = -kSpinTurn; break;
        case kSwoopLeft: turn = -kSwoopTurn; break;
        case kSwoopRight: turn = kSwoopTurn; break;
        default: return;
    }
    kit::Set(self, V::direction, kit::Num(self, V::direction) + turn);
}
