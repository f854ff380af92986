// The giant spike: hanging from its origin it waits, drops a short way as a warning, pauses, then
// plunges at 4 px a step until its point (the origin) is inside a floor, snaps to that floor's top
// with a crash, rests and creeps back up to where it was made. Its whole body hurts in every phase
// through the enemy parent's contact; nothing harms it. With no floor below it falls for good and
// the culling puts it to sleep below the view.
#include "hazards/Hazards.h"

namespace {

enum Phase { kWaiting = 0, kPlunging = 1, kBack = 2 };

constexpr int kFirstWait = 50, kWait = 100, kWarning = 8, kPause = 20, kRest = 60;
constexpr double kDrop = 4, kRise = -1;

void Arm(CInstance* self, int n, int steps) { kit::Set(self, V::alarm, steps, n); }

}  // namespace

void qvl_Object_obj_giantspike_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, parents::kHard);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::ready, kWaiting);
    Arm(self, 0, kFirstWait);
}

// The warning drop. Armed from a lower alarm, the pause comes a step early: 7 steps, 28 px.
void qvl_Object_obj_giantspike_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kDrop);
    Arm(self, 1, kWarning);
}

void qvl_Object_obj_giantspike_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 0);
    Arm(self, 2, kPause);
}

void qvl_Object_obj_giantspike_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kDrop);
    kit::Set(self, V::ready, kPlunging);
}

void qvl_Object_obj_giantspike_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kRise);
}

// Floors are looked for only in the plunge, so the warning drop goes through anything. The snap is
// to the found piece's own y: a merged run of ground is one piece whose y is its top.
void qvl_Object_obj_giantspike_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Get(self, V::x), y = kit::Get(self, V::y);
    if (parents::Is(self, V::ready, kPlunging) &&
        kit::Cond(kit::Call(B::position_meeting, self, other, x, y, R::obj_solidtop))) {
        kit::Set(self, V::vspeed, 0);
        const kit::Value floor = kit::Call(B::collision_point, self, other, x, y, R::obj_solidtop, 0, 0);
        kit::Set(self, V::y, kit::GetOf(floor.Int(), V::y));
        kit::Play(self, other, R::snd_krumpf);
        kit::Set(self, V::ready, kBack);
        Arm(self, 3, kRest);
    } else if (parents::Is(self, V::ready, kBack) && kit::Lt(y, kit::Num(self, V::ystart) + 1)) {
        kit::Set(self, V::ready, kWaiting);
        Arm(self, 0, kWait);
        kit::Set(self, V::vspeed, 0);
        kit::Set(self, V::y, kit::Get(self, V::ystart));
    }
}
