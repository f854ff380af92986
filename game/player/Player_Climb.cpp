// Climbing (user event 4) and clinging to a wall (user event 5), fired instead of the movement
// controller in states 3 and 4. Neither has gravity; both end in the air or on the ground and leave
// the controller to take over in the next frame.
#include "player/Player.h"

namespace {

using namespace player;

constexpr double kClimbSpeed = 1, kJumpOff = -3.75;
constexpr double kSlide = 1, kWallKick = 3;
constexpr int kNinja = 11, kWallShroom = 17, kAcorn = 18;

// -1, 0 or 1 by two opposite keys; both held cancel.
double Axis(CInstance* self, CInstance* other, int minus, int plus) {
    const bool m = Held(self, other, minus), p = Held(self, other, plus);
    return m && !p ? -1 : p && !m ? 1 : 0;
}

bool OnGround(CInstance* self, CInstance* other) {
    const Box box = BoxOf(self);
    return Rect(self, other, box.l, box.b + 1, box.r, box.b + 1, R::obj_solidtop, false) ||
           Rect(self, other, box.l, box.b + 1, box.r, box.b + 1, R::obj_slopeparent, true);
}

bool WallRight(CInstance* self, CInstance* other) {
    const Box box = BoxOf(self);
    return Rect(self, other, box.r, box.t + 4, box.r + 1, box.b - 1, R::obj_solid, true);
}
bool WallLeft(CInstance* self, CInstance* other) {
    const Box box = BoxOf(self);
    return Rect(self, other, box.l - 1, box.t + 4, box.l, box.b - 1, R::obj_solid, true);
}

// The ninja holds on to the wall it faces; the other two face away from theirs and let go when the
// key away from it is held.
bool StillClinging(CInstance* self, CInstance* other) {
    const bool ninja = GlobalIs(V::powerup, kNinja);
    if (!ninja && !GlobalIs(V::powerup, kWallShroom) && !GlobalIs(V::powerup, kAcorn)) return false;
    const bool right = Is(self, V::direct, 1), left = Is(self, V::direct, -1);
    bool wall = false;
    if (ninja) wall = (right && WallRight(self, other)) || (left && WallLeft(self, other));
    else wall = (left && !Held(self, other, kVkLeft) && WallRight(self, other)) ||
                (right && !Held(self, other, kVkRight) && WallLeft(self, other));
    return wall && !OnGround(self, other);
}

}  // namespace

void qvl_Object_obj_vorlo_Other_14(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::disablecontrols, 0)) {
        const double h = Axis(self, other, kVkLeft, kVkRight);
        kit::Set(self, V::hspeed, h * kClimbSpeed);
        if (h != 0) kit::Set(self, V::direct, h);
        kit::Set(self, V::vspeed, Axis(self, other, kVkUp, kVkDown) * kClimbSpeed);
        if (Pressed(self, other, kVkShift)) {
            kit::Set(self, V::vspeed, kJumpOff);
            kit::Play(self, other, R::snd_jump);
            kit::Set(self, V::jumpnow, 1);
            kit::Set(self, V::state, 2);
        }
    } else {
        kit::Set(self, V::speed, 0);
    }
    // Off the climbable area, or down onto the ground: even in the frame of a jump off.
    if (!Meeting(self, other, R::obj_climb) || OnGround(self, other)) {
        kit::Set(self, V::state, 0);
        kit::Set(self, V::jumpnow, 0);
    }
    // The net punch does not wait for the controls.
    if (Pressed(self, other, kVkControl) && Meeting(self, other, R::obj_climb_net)) {
        kit::Set(self, V::netsmack, 1);
        kit::Set(self, V::alarm, 2, 4);
        kit::Play(self, other, R::snd_bump);
    }
}

void qvl_Object_obj_vorlo_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!StillClinging(self, other)) {
        kit::Set(self, V::state, 2);
        kit::Set(self, V::jumpnow, 0);
        return;
    }
    const bool controls = Is(self, V::disablecontrols, 0);
    if (GlobalIs(V::powerup, kNinja)) kit::Set(self, V::vspeed, controls ? Axis(self, other, kVkUp, kVkDown) * kClimbSpeed : 0);
    else if (GlobalIs(V::powerup, kWallShroom)) kit::Set(self, V::vspeed, kSlide);
    // The acorn keeps the 0 it clung with.
    if (!Pressed(self, other, kVkShift) || !controls) return;
    kit::Set(self, V::vspeed, kJumpOff);
    kit::Play(self, other, R::snd_jump);
    kit::Set(self, V::jumpnow, 1);
    kit::Set(self, V::state, 2);
    if (GlobalIs(V::powerup, kNinja)) {
        kit::Set(self, V::direct, -kit::Num(self, V::direct));
    } else {
        kit::Play(self, other, R::snd_stomp);
        kit::Call(B::instance_create, self, other, kit::Get(self, V::x), kit::Num(self, V::y) + 32, R::obj_spinthump);
    }
    kit::Set(self, V::hspeed, kWallKick * kit::Num(self, V::direct));
}
