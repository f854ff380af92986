// The movement controller (user event 2): keys into speeds and state, in a fixed order where each
// step sees what the earlier ones wrote. It moves nothing itself; the engine's motion does after
// the step. Speeds are stored by the engine in single precision after every write, which is what
// makes walking settle at 1.4999995 rather than 1.5.
#include "player/Player.h"

namespace {

using namespace player;

constexpr double kWalk = 1.5, kRun = 3, kFrogTop = 1.5, kBeeFloatTop = 1;
constexpr double kAccel = 0.06, kTurnBoost = 0.075, kSlipAccel = 0.04;
constexpr double kBrake = 0.05, kSlipBrake = 0.025, kCapBrake = 0.025, kDuckBrake = 0.05;
constexpr double kFallCap = 4, kFastRun = 2.8;

double Speed(CInstance* self) { return kit::Num(self, V::hspeed); }
void SetSpeed(CInstance* self, double h) { kit::Set(self, V::hspeed, h); }

// Toward 0 by `step`, and 0 once below it.
void BrakeBy(CInstance* self, double step) {
    const double h = Speed(self);
    if (kit::Gt(h, 0)) SetSpeed(self, h - step);
    else if (kit::Lt(h, 0)) SetSpeed(self, h + step);
    if (kit::Lt(std::fabs(Speed(self)), step)) SetSpeed(self, 0);
}

// Step 1: ground under the feet (a flat top, else a slope by its pixels) counts only without
// gravity; off the ground the state stays for five frames before it turns to the air.
void CheckGround(CInstance* self, CInstance* other) {
    const bool ground = GroundBelow(self, other);
    if (ground && Is(self, V::gravity, 0)) {
        kit::Set(self, V::state, kit::Eq(kit::Get(self, V::hspeed), 0) ? 0 : 1);
        kit::Set(self, V::statedelay, 0);
    } else if (kit::Gt(kit::Get(self, V::statedelay), 4)) {
        kit::Set(self, V::state, 2);
    } else {
        kit::Set(self, V::statedelay, kit::Num(self, V::statedelay) + 1);
    }
}

void TopSpeed(CInstance* self, CInstance* other) {
    double top = kWalk;
    if (GlobalIs(V::powerup, kFrog) && GlobalIs(V::pallik, 0)) top = kFrogTop;
    else if (GlobalIs(V::powerup, kBee) && Is(self, V::isfloating, 1)) top = kBeeFloatTop;
    else if (Held(self, other, kVkControl)) top = kRun;
    kit::Set(self, V::hspeedmax, top);
}

void FireAll(CInstance* self, CInstance* other, int object, int event) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, object, [&] { kit::EventUser(s, o, event); });
}

// Step 5: a ground jump (also in the five frames after leaving it), a jump off the mount, or the
// propeller's jump; every jump that starts in the air spins.
void StartJump(CInstance* self, CInstance* other) {
    if (!Pressed(self, other, kVkShift) || !Is(self, V::disablecontrols, 0)) return;
    const bool up = Held(self, other, kVkUp);
    const bool ducking = !Is(self, V::isduck, 0);
    const bool mounted = kit::Gt(kit::GetGlobal(V::pallik), 0);
    const bool ground = Is(self, V::jumpnow, 0) && kit::Lt(kit::Get(self, V::state), 2);
    const bool offMount = up && !ducking && mounted;
    const bool propeller = GlobalIs(V::powerup, kPropeller) && Is(self, V::stompstyle, 0) && !ducking && Is(self, V::holding, 0);
    if (!ground && !offMount && !propeller) return;

    const double h = Speed(self);
    double v = -4.05;
    if (GlobalIs(V::powerup, kFlintak) && kit::Gt(kit::GetOf(R::obj_levelmanager, V::pmeter), 5)) v = -6.7;
    else if (kit::Gt(std::fabs(h), kFastRun)) v = -4.5;
    else if (GlobalIs(V::powerup, kFrog) && GlobalIs(V::pallik, 0)) v = -4.5;
    else if (kit::Eq(kit::Call(B::round, self, other, h / 2), 0)) v = -3.85;
    kit::Set(self, V::vspeed, v);

    if ((up && !ducking && (Is(self, V::holding, 0) || mounted)) || Is(self, V::state, 2)) {
        kit::Set(self, V::stompstyle, 1);
        kit::Play(self, other, R::snd_spin);
        kit::Set(self, V::alarm, 10, 7);
        if (GlobalIs(V::pallik, 1)) FireAll(self, other, R::obj_pallik, 1);
        else if (GlobalIs(V::pallik, 2)) FireAll(self, other, R::obj_pellodshoe, 0);
    } else {
        kit::Play(self, other, R::snd_jump);
    }
    kit::Set(self, V::jumpnow, 1);
    kit::Set(self, V::state, 2);
}

// Step 7. The acceleration test comes before the add, so the speed may pass the top by less than
// a step; on the ground the cap then takes it back. In the air nothing brakes or caps.
void MoveSideways(CInstance* self, CInstance* other) {
    const bool air = Is(self, V::state, 2);
    if (Is(self, V::isduck, 1) && !air) {
        const double h = Speed(self);
        if (kit::Gt(h, 0)) SetSpeed(self, h - kDuckBrake);
        if (kit::Lt(Speed(self), 0)) SetSpeed(self, Speed(self) + kDuckBrake);
        if (kit::Lt(std::fabs(Speed(self)), kDuckBrake)) SetSpeed(self, 0);
        return;
    }
    const bool controls = Is(self, V::disablecontrols, 0);
    const bool right = Held(self, other, kVkRight), left = Held(self, other, kVkLeft);
    const bool slip = Is(self, V::isslip, 1);
    const double top = kit::Num(self, V::hspeedmax);
    if (right && !left && controls) {
        if (kit::Lt(Speed(self), top)) {
            if (slip) {
                SetSpeed(self, Speed(self) + kSlipAccel);
            } else {
                if (kit::Lt(Speed(self), 0)) SetSpeed(self, Speed(self) + kTurnBoost);
                SetSpeed(self, Speed(self) + kAccel);
            }
        }
        if (Is(self, V::walljump, 0)) kit::Set(self, V::direct, 1);
    } else if (left && !right && controls) {
        if (kit::Gt(Speed(self), -top)) {
            if (slip) {
                SetSpeed(self, Speed(self) - kSlipAccel);
            } else {
                if (kit::Gt(Speed(self), 0)) SetSpeed(self, Speed(self) - kTurnBoost);
                SetSpeed(self, Speed(self) - kAccel);
            }
        }
        if (Is(self, V::walljump, 0)) kit::Set(self, V::direct, -1);
    } else if (!air) {
        BrakeBy(self, slip ? kSlipBrake : kBrake);
    }
    if (!air && kit::Gt(std::fabs(Speed(self)), top)) BrakeBy(self, kCapBrake);
}

// Step 8, only in the air or its grace frames: a held jump still rising at 1 or more falls at a
// third of the gravity. The propeller's spin falls at half, slowly, or drills down with down held.
void Gravity(CInstance* self, CInstance* other) {
    if (!Is(self, V::state, 2) && !kit::Gt(kit::Get(self, V::statedelay), 0)) return;
    if (kit::Le(kit::Get(self, V::vspeed), -1) && Is(self, V::jumpnow, 1)) {
        kit::Set(self, V::gravity, 0.1);
    } else {
        kit::Set(self, V::gravity, 0.3);
        if (Is(self, V::jumpnow, 1)) kit::Set(self, V::jumpnow, 2);
    }
    if (GlobalIs(V::powerup, kPropeller) && Is(self, V::stompstyle, 1) && GlobalIs(V::pallik, 0)) {
        kit::Set(self, V::gravity, kit::Num(self, V::gravity) / 2);
        if (Held(self, other, kVkDown)) kit::Set(self, V::vspeed, 4);
        else if (kit::Gt(kit::Get(self, V::vspeed), 1)) kit::Set(self, V::vspeed, 1);
        if (Pressed(self, other, kVkDown)) kit::Play(self, other, R::snd_spin);
    }
}

// Step 9: up, or down while in the air, grabs a climbable area with empty hands.
void EnterClimb(CInstance* self, CInstance* other) {
    if (!Meeting(self, other, R::obj_climb)) return;
    if (!(Held(self, other, kVkUp) || (Held(self, other, kVkDown) && Is(self, V::state, 2)))) return;
    if (!Is(self, V::holding, 0) || !Is(self, V::disablecontrols, 0)) return;
    kit::Set(self, V::state, 3);
    kit::Set(self, V::gravity, 0);
    kit::Set(self, V::speed, 0);
    for (const CompiledVariable* v : {&V::isfloating, &V::powerupfly, &V::walljump, &V::squirrelpropel, &V::doublejump})
        kit::Set(self, *v, 0);
    if (Is(self, V::floatnow, 1)) {
        Stop(self, other, R::snd_spin);
        kit::Set(self, V::floatnow, 0);
    }
}

// Step 10: the shell and penguin suits slide when moving; anyone slides from the edge of a slope
// (exactly one bottom corner over it).
void StartSlide(CInstance* self, CInstance* other) {
    if (!Pressed(self, other, kVkDown) || !Is(self, V::disablecontrols, 0) || !Is(self, V::holding, 0)) return;
    const kit::Value x = kit::Get(self, V::x), y = kit::Get(self, V::y);
    if ((GlobalIs(V::powerup, kShell) || GlobalIs(V::powerup, kPenguin)) && Is(self, V::state, 1)) {
        const kit::Value slider = kit::Call(B::instance_create, self, other, x, y, R::obj_slider);
        CInstance* s = self;
        CInstance* o = other;
        kit::With(s, o, slider.Int(), [&] { kit::EventUser(s, o, 0); });
        return;
    }
    const Box box = BoxOf(self);
    const bool right = Point(self, other, box.r, box.b + 1, R::obj_slopeparent, true);
    const bool left = Point(self, other, box.l, box.b + 1, R::obj_slopeparent, true);
    if (right != left) kit::Call(B::instance_create, self, other, x, y, R::obj_slider);
}

// Step 11: in the shoe every jump is a spin; otherwise a spin lasts while in the air, hands free.
void KeepSpin(CInstance* self) {
    if (GlobalIs(V::pallik, 2)) kit::Set(self, V::stompstyle, 1);
    else if (Is(self, V::stompstyle, 1) && !(Is(self, V::state, 2) && Is(self, V::holding, 0)))
        kit::Set(self, V::stompstyle, 0);
}

}  // namespace

void qvl_Object_obj_vorlo_Other_12(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CheckGround(self, other);
    const Box box = BoxOf(self);
    kit::Set(self, V::isslip, Rect(self, other, box.l, box.b, box.r, box.b + 1, R::obj_slippery, false) ? 1 : 0);
    if (kit::Gt(kit::Get(self, V::vspeed), kFallCap)) kit::Set(self, V::vspeed, kFallCap);
    TopSpeed(self, other);
    StartJump(self, other);
    if (Released(self, other, kVkShift) && Is(self, V::jumpnow, 1)) kit::Set(self, V::jumpnow, 2);
    MoveSideways(self, other);
    Gravity(self, other);
    EnterClimb(self, other);
    StartSlide(self, other);
    KeepSpin(self);
    AirAbilities(self, other);
}
