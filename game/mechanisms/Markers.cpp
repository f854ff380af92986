// The marker protocols of drifting, turning and touch-started movers.
#include "mechanisms/Markers.h"

#include "qvl_module.h"
#include "qvl_resources.h"

namespace mechanisms {

namespace {

bool MeetsHere(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), object));
}

void Add(CInstance* self, const CompiledVariable& v, double amount) {
    kit::Set(self, v, kit::Get(self, v).Real() + amount);
}

}  // namespace

// Markers are checked in table order. Without `laterWins` the first match returns at once; with
// it, each later match overwrites, so the last match in the table decides. With no match, speed
// and `type` keep whatever the mover's create event set.
void TurningRoomStart(CInstance* self, CInstance* other, bool laterWins) {
    struct Start {
        int marker;
        double direction;
        double type;
    };
    // Top-of-circle markers curve down, bottom ones up; a turning marker wins over any other.
    static constexpr Start kStarts[] = {
        {R::obj_clockwise, 0, 1},
        {R::obj_cclockwise, 180, 2},
        {R::obj_clockwiseb, 180, 1},
        {R::obj_cclockwiseb, 0, 2},
    };
    for (const Start& s : kStarts) {
        if (!MeetsHere(self, other, s.marker)) continue;
        kit::Set(self, V::speed, 1);
        kit::Set(self, V::direction, s.direction);
        kit::Set(self, V::type, s.type);
        if (!laterWins) return;
    }
}

// Only a drifting mover (`type` 0) is pushed; a turning one passes over direction markers
// unchanged.
void Drift(CInstance* self, int marker) {
    if (kit::Eq(kit::Get(self, V::type), 0)) Push(self, marker);
}

void Push(CInstance* self, int marker) {
    if (marker == R::obj_right) Add(self, V::hspeed, kDrift);
    else if (marker == R::obj_left) Add(self, V::hspeed, -kDrift);
    else if (marker == R::obj_down) Add(self, V::vspeed, kDrift);
    else if (marker == R::obj_up) Add(self, V::vspeed, -kDrift);
}

void Turn(CInstance* self) {
    const kit::Value type = kit::Get(self, V::type);
    // `type` 1 lowers `direction` and 2 raises it, by the same rate each step: from 0, one step of
    // type 1 gives -0.89625.
    if (kit::Eq(type, 1)) Add(self, V::direction, -kTurnRate);
    else if (kit::Eq(type, 2)) Add(self, V::direction, kTurnRate);
}

void TouchRoomStart(CInstance* self, CInstance* other) {
    double type = 0;
    // If several markers share the cell, up wins over down, which wins over left; with none,
    // `type` is 0.
    if (MeetsHere(self, other, R::obj_up)) type = 1;
    else if (MeetsHere(self, other, R::obj_down)) type = 2;
    else if (MeetsHere(self, other, R::obj_left)) type = 3;
    kit::Set(self, V::type, type);
}

void TouchReact(CInstance* self, CInstance* other, int marker, bool endAlarm) {
    // -1 means the marker is not one of the four direction markers.
    double heading = -1;
    if (marker == R::obj_up) heading = 90;
    else if (marker == R::obj_down) heading = 270;
    else if (marker == R::obj_left) heading = 180;
    else if (marker == R::obj_right) heading = 0;
    if (heading >= 0) {
        // A resting mover (speed 0) is not started by a direction marker, only turned once moving.
        if (kit::Gt(kit::Get(self, V::speed), 0)) kit::Set(self, V::direction, heading);
    } else if (marker == R::obj_speedmarker) {
        // The speed comes from the touched marker's `setspeed` and is applied whatever the `type`,
        // stopped or not.
        kit::Set(self, V::speed, kit::Get(other, V::setspeed));
    } else if (marker == R::obj_endmarker) {
        // A `type` of 4 or more is already stopped, so a repeat touch neither stops it again nor
        // restarts the alarm.
        if (!kit::Lt(kit::Get(self, V::type), 4)) return;
        kit::Set(self, V::type, 4);
        kit::Set(self, V::speed, 0);
        if (endAlarm) kit::Set(self, V::alarm, 60, 0);
    }
}

}  // namespace mechanisms
