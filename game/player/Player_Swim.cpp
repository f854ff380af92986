// Swimming (user event 3), fired instead of the movement controller while the player is in water.
// The frog and penguin suits swim freely in eight directions; every other form, and those two with
// their hands full, sink slowly and swim by strokes of the jump key.
#include "player/Player.h"

namespace {

using namespace player;

constexpr double kFreeSwim = 1.5;
constexpr double kWaterGravity = 0.125, kSinkCap = 1.5;
constexpr double kStrokeUp = -3.5, kStrokeDown = -1, kStroke = -2.5, kJumpOut = -3.85;
constexpr double kAccel = 0.06, kTurnBoost = 0.075, kBrake = 0.05;
constexpr double kSwimTop = 1.5, kBottomTop = 0.5;

double Speed(CInstance* self) { return kit::Num(self, V::hspeed); }
void SetSpeed(CInstance* self, double h) { kit::Set(self, V::hspeed, h); }

void StopLoop(CInstance* self, CInstance* other) {
    if (!Is(self, V::noisy, 1)) return;
    kit::Set(self, V::noisy, 0);
    Stop(self, other, R::snd_swim);
}

// Eight directions at a fixed speed, no gravity; the swim sound loops while moving.
void SwimFreely(CInstance* self, CInstance* other) {
    if (Is(self, V::disablecontrols, 0)) {
        const bool up = Held(self, other, kVkUp), down = Held(self, other, kVkDown);
        const bool left = Held(self, other, kVkLeft), right = Held(self, other, kVkRight);
        if (up && !down) {
            kit::Set(self, V::vspeed, -kFreeSwim);
            kit::Set(self, V::swimtype, 1);
        } else if (down && !up) {
            kit::Set(self, V::vspeed, kFreeSwim);
            kit::Set(self, V::swimtype, 2);
        } else {
            kit::Set(self, V::vspeed, 0);
        }
        if (left && !right) {
            SetSpeed(self, -kFreeSwim);
            kit::Set(self, V::swimtype, 0);
            kit::Set(self, V::direct, -1);
        } else if (right && !left) {
            SetSpeed(self, kFreeSwim);
            kit::Set(self, V::swimtype, 0);
            kit::Set(self, V::direct, 1);
        } else {
            SetSpeed(self, 0);
        }
    } else {
        kit::Set(self, V::speed, 0);
    }
    const bool moving = kit::Ne(kit::Get(self, V::speed), 0);
    if (moving && Is(self, V::noisy, 0)) {
        kit::Set(self, V::noisy, 1);
        kit::Call(B::audio_play_sound, self, other, R::snd_swim, 0, 1);
    } else if (!moving && Is(self, V::noisy, 1)) {
        kit::Set(self, V::noisy, 0);
        Stop(self, other, R::snd_swim);
    }
    kit::Set(self, V::gravity, 0);
    kit::Set(self, V::state, 2);
    kit::Set(self, V::isduck, 0);
}

void FireAll(CInstance* self, CInstance* other, int object, int event) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, object, [&] { kit::EventUser(s, o, event); });
}

void SwimByStrokes(CInstance* self, CInstance* other) {
    const bool ground = GroundBelow(self, other);
    if (ground && Is(self, V::gravity, 0)) {
        kit::Set(self, V::state, kit::Eq(kit::Get(self, V::hspeed), 0) ? 0 : 1);
        kit::Set(self, V::statedelay, 0);
    } else {
        if (kit::Gt(kit::Get(self, V::statedelay), 4)) kit::Set(self, V::state, 2);
        else kit::Set(self, V::statedelay, kit::Num(self, V::statedelay) + 1);
        kit::Set(self, V::gravity, kWaterGravity);
    }
    // Cut before the engine adds this frame's gravity: an idle swimmer sinks a little faster than the cap.
    if (kit::Gt(kit::Get(self, V::vspeed), kSinkCap)) kit::Set(self, V::vspeed, kSinkCap);

    const bool controls = Is(self, V::disablecontrols, 0);
    if (Pressed(self, other, kVkShift) && controls) {
        if (Held(self, other, kVkUp)) {
            kit::Set(self, V::vspeed, kStrokeUp);
            // A stroke up leaves the mount or the shoe.
            if (GlobalIs(V::pallik, 1)) FireAll(self, other, R::obj_pallik, 1);
            else if (GlobalIs(V::pallik, 2)) FireAll(self, other, R::obj_pellodshoe, 0);
        } else if (Held(self, other, kVkDown) && Is(self, V::isduck, 0)) {
            kit::Set(self, V::vspeed, kStrokeDown);
        } else {
            kit::Set(self, V::vspeed, kStroke);
        }
        kit::Play(self, other, R::snd_swim);
        kit::Set(self, V::state, 2);
    }

    const bool steer = controls && (Is(self, V::isduck, 0) || Is(self, V::state, 2));
    const bool right = Held(self, other, kVkRight), left = Held(self, other, kVkLeft);
    if (steer && right && !left) {
        if (kit::Lt(Speed(self), 0)) SetSpeed(self, Speed(self) + kTurnBoost);
        SetSpeed(self, Speed(self) + kAccel);
        kit::Set(self, V::direct, 1);
    } else if (steer && left && !right) {
        if (kit::Gt(Speed(self), 0)) SetSpeed(self, Speed(self) - kTurnBoost);
        SetSpeed(self, Speed(self) - kAccel);
        kit::Set(self, V::direct, -1);
    } else {
        if (kit::Gt(Speed(self), 0)) SetSpeed(self, Speed(self) - kBrake);
        else if (kit::Lt(Speed(self), 0)) SetSpeed(self, Speed(self) + kBrake);
        if (kit::Lt(std::fabs(Speed(self)), kBrake)) SetSpeed(self, 0);
    }
    // Walking on the bottom is slow; only a swimmer reaches the full speed.
    const double top = Is(self, V::state, 2) ? kSwimTop : kBottomTop;
    if (kit::Gt(Speed(self), top)) SetSpeed(self, top);
    else if (kit::Lt(Speed(self), -top)) SetSpeed(self, -top);
    StopLoop(self, other);
}

// Out of the water the controller takes over from the next frame; crossing the surface upward
// splashes, and with the jump key held the player jumps out.
void LeaveWater(CInstance* self, CInstance* other) {
    const kit::Value x = kit::Get(self, V::x), y = kit::Get(self, V::y);
    if (kit::Cond(kit::Call(B::place_meeting, self, other, x, y, R::obj_swim))) return;
    kit::Set(self, V::isswim, 0);
    kit::Set(self, V::jumpnow, 0);
    if (kit::Cond(kit::Call(B::place_meeting, self, other, x, y.Real() + 2, R::obj_swim))) {
        const int splash = kit::Call(B::instance_create, self, other, x.Real() - 8, y.Real() + 17, R::obj_smoke).Int();
        kit::SetOf(splash, V::sprite_index, R::spr_splash);
        kit::SetOf(splash, V::depth, -6);
        if (Held(self, other, kVkShift)) {
            kit::Set(self, V::vspeed, kJumpOut);
            kit::Set(self, V::jumpnow, 1);
        }
    }
    StopLoop(self, other);
}

}  // namespace

void qvl_Object_obj_vorlo_Other_13(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const bool freeStyle = (GlobalIs(V::powerup, kFrog) || GlobalIs(V::powerup, kPenguin)) && Is(self, V::holding, 0);
    if (freeStyle) SwimFreely(self, other);
    else SwimByStrokes(self, other);
    LeaveWater(self, other);
    // Only the shoe's jumps are spins, in water as on land.
    if (!GlobalIs(V::pallik, 2)) kit::Set(self, V::stompstyle, 0);
}
