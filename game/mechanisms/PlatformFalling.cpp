// The falling platform: a touch sets it falling a quarter of a second later, whether or not the player
// stays; below the room it waits until its starting place is out of sight and hangs there again.
// It only ever moves straight down and never goes away.
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kDelay = 15;
constexpr double kFall = 0.05;
constexpr double kMostFall = 1.5;
// Below the room's bottom it is parked this far down while its place is still in sight.
constexpr double kParked = 64;

}  // namespace

void qvl_Object_obj_platform_falling_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, 0);
}

// Ready 0 waits for a touch, 1 is touched or falling, 2 is gone below the room. A player who also
// stands on other ground is left there rather than pulled down with it.
void qvl_Object_obj_platform_falling_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::ready), 0) && mechanisms::StoodOn(self, other, R::obj_vorlo)) {
        kit::Set(self, V::ready, 1);
        kit::Set(self, V::alarm, kDelay, 0);
    }
    mechanisms::CapFall(self, kMostFall);
    if (kit::Eq(kit::Get(self, V::ready), 1) && kit::Gt(kit::Get(self, V::bbox_top), kit::Get(self, V::room_height))) {
        kit::Set(self, V::ready, 2);
        kit::Set(self, V::alarm, 10, 1);
        kit::Set(self, V::gravity, 0);
    }
    mechanisms::RideOptions ride = mechanisms::DefaultRide();
    ride.carryX = false;
    ride.footing = R::obj_solidtop;
    mechanisms::Ride(self, other, ride);
}

void qvl_Object_obj_platform_falling_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::gravity, kFall);
}

// Tried at its start place every step until that place is out of sight.
void qvl_Object_obj_platform_falling_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::y, kit::Get(self, V::ystart));
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) {
        kit::Set(self, V::ready, 0);
        kit::Set(self, V::vspeed, 0);
        kit::Set(self, V::y, kit::Get(self, V::ystart));
        return;
    }
    kit::Set(self, V::y, kit::Num(self, V::room_height) + kParked);
    kit::Set(self, V::alarm, 1, 1);
}
