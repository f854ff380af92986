// The stone crushers; neither can be stomped (stomp 2).
// - The large one hangs still until the player passes below it, drops with the enemies' fall, lands
//   with a thump and two puffs, waits a second and climbs back at 1 px a step through anything to
//   exactly where it hung. It keeps none of the walkers' step, only the vertical move while falling.
// - The small one sits on the ground and hops every 150 steps whatever it is doing, right, then left,
//   and so on; it falls faster than other enemies and thumps when a hop lands.
#include "level_runtime/Parents.h"

namespace {

enum Crusher { kWaiting = 0, kFalling = 1, kLanded = 2, kRising = 3 };
constexpr double kReachLeft = 40, kReachRight = 72;  // the window under it, from x
constexpr double kRest = 60;                          // steps on the ground before the rise
constexpr double kRise = -1;

constexpr double kHopEvery = 150, kHopUp = -7.5, kHopSide = 1.425;
constexpr double kSmallGravity = 0.35;

}  // namespace

void qvl_Object_obj_krumpf_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 2);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::ready, kWaiting);
}

// One state a step: the trigger only changes the face; the fall is the shared vertical move, so a
// crusher already on the ground lands in its first falling step.
void qvl_Object_obj_krumpf_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value ready = kit::Get(self, V::ready);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (kit::Eq(ready, kWaiting)) {
        if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return;
        const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
        if (kit::Gt(px, x - kReachLeft) && kit::Lt(px, x + kReachRight) && kit::Lt(y, kit::GetOf(R::obj_vorlo, V::y))) {
            kit::Set(self, V::ready, kFalling);
            kit::Set(self, V::image_index, 1);
        }
    } else if (kit::Eq(ready, kFalling)) {
        kit::EventUser(self, other, 4);
        if (!kit::Eq(kit::Get(self, V::gravity), 0)) return;
        kit::Set(self, V::ready, kLanded);
        kit::Play(self, other, R::snd_krumpf);
        const double landed = kit::Num(self, V::y), at = kit::Num(self, V::x);
        kit::Create(self, other, at - 4, landed + 16, R::obj_smoke);
        kit::Create(self, other, at + 20, landed + 16, R::obj_smoke);
        kit::Set(self, V::alarm, kRest, 0);
    } else if (kit::Eq(ready, kRising)) {
        const kit::Value home = kit::Get(self, V::ystart);
        if (!kit::Lt(y, home.Real() + 1)) return;
        kit::Set(self, V::ready, kWaiting);
        kit::Set(self, V::vspeed, 0);
        kit::Set(self, V::y, home);
    }
}

// The rise starts calm.
void qvl_Object_obj_krumpf_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, kRising);
    kit::Set(self, V::vspeed, kRise);
    kit::Set(self, V::image_index, 0);
}

void qvl_Object_obj_krumpf_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// ---- The small crusher ----

void qvl_Object_obj_krimpel_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::alarm, kHopEvery, 0);
}

// Lifted 1 px so the vertical move finds it airborne; the next hop goes the other way.
void qvl_Object_obj_krimpel_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kHopUp);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    const double ready = kit::Num(self, V::ready);
    kit::Set(self, V::hspeed, kHopSide * ready);
    kit::Set(self, V::ready, -ready);
    kit::Set(self, V::alarm, kHopEvery, 0);
}

// The walkers' step (walls turn a hop back), then: on the ground a hop's sideways speed stops with
// a thump (a fall without a hop lands silently); in the air it pulls harder than the walkers' pull.
void qvl_Object_obj_krimpel_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (!kit::Eq(kit::Get(self, V::gravity), 0)) {
        kit::Set(self, V::gravity, kSmallGravity);
        return;
    }
    if (kit::Eq(kit::Get(self, V::hspeed), 0)) return;
    kit::Set(self, V::hspeed, 0);
    kit::Play(self, other, R::snd_bump);
}
