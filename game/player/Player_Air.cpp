// The air abilities of the power-up forms and the float sound (the last two steps of the movement
// controller). They work only in the air with free controls: not ducking, not after a spin jump and
// not on a mount.
#include "player/Player.h"

namespace {

using namespace player;

constexpr int kLeaf = 4, kBrakka = 5, kCarrot = 10, kNinja = 11, kWallShroom = 17, kAcorn = 18, kCloudFlower = 19;
constexpr double kWagLift = -4, kWagBrake = -0.5, kWagPause = 12, kWagPose = 16;
constexpr double kBeeFuel = 128, kBeeRise = -1.5, kBeeRestart = 8, kFloatFall = 0.5, kBeeTop = 1, kBeeDrag = 0.1;
constexpr double kAcornBoost = -3.85, kAcornGlide = 0.5, kAcornFallCap = 2;
constexpr double kCloudHop = -3;
constexpr int kMostClouds = 3;
constexpr double kFlapAt = 4, kFlap = -2.8;
constexpr double kDoubleJump = -3.85, kHoverFuel = 128;

bool MeterFull() { return kit::Gt(kit::GetOf(R::obj_levelmanager, V::pmeter), 5); }

void TailWag(CInstance* self, CInstance* other) {
    if (!Pressed(self, other, kVkShift) || Is(self, V::jumpnow, 1) || !kit::Lt(kit::Get(self, V::wiggle), kWagPause)) return;
    kit::Set(self, V::vspeed, MeterFull() ? kWagLift : kWagBrake);
    kit::Set(self, V::wiggle, kWagPose);
    kit::Play(self, other, R::snd_spin);
}

// Falling into a wall with the key toward it and the face to it. The shroom and the acorn turn
// their backs to the wall; the ninja keeps facing it.
void GrabWall(CInstance* self, CInstance* other) {
    if (!kit::Gt(kit::Get(self, V::vspeed), 0) || !Is(self, V::holding, 0)) return;
    const Box box = BoxOf(self);
    const bool right = Held(self, other, kVkRight) &&
                       Rect(self, other, box.r, box.t + 4, box.r + 1, box.b - 1, R::obj_solid, true) && Is(self, V::direct, 1);
    const bool left = !right && Held(self, other, kVkLeft) &&
                      Rect(self, other, box.l - 1, box.t + 4, box.l, box.b - 1, R::obj_solid, true) && Is(self, V::direct, -1);
    if (!right && !left) return;
    kit::Set(self, V::state, 4);
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::gravity, 0);
    kit::Set(self, V::isfloating, 0);
    if (!GlobalIs(V::powerup, kNinja)) kit::Set(self, V::direct, -kit::Num(self, V::direct));
    if (Is(self, V::floatnow, 1)) {
        Stop(self, other, R::snd_spin);
        kit::Set(self, V::floatnow, 0);
    }
    kit::Set(self, V::walljump, 1);
}

// The carrot floats down; the bee rises on its fuel while the key is held, and only sinks under a
// ceiling.
void Float(CInstance* self, CInstance* other) {
    const bool bee = GlobalIs(V::powerup, kBee);
    const bool form = GlobalIs(V::powerup, kCarrot) || (bee && kit::Lt(kit::Get(self, V::powerupfly), kBeeFuel));
    if (!form || !Held(self, other, kVkShift)) {
        kit::Set(self, V::isfloating, 0);
        return;
    }
    if (kit::Gt(kit::Get(self, V::vspeed), 0)) {
        kit::Set(self, V::isfloating, 1);
        const Box box = BoxOf(self);
        if (bee && !Rect(self, other, box.l, box.t, box.r, box.t, R::obj_solid, true)) {
            kit::Set(self, V::vspeed, kBeeRise);
            kit::Set(self, V::powerupfly, kit::Num(self, V::powerupfly) + kBeeRestart);
        } else {
            kit::Set(self, V::vspeed, kFloatFall);
        }
    } else if (bee && Is(self, V::isfloating, 1)) {
        kit::Set(self, V::vspeed, kBeeRise);
        kit::Set(self, V::powerupfly, kit::Num(self, V::powerupfly) + 1);
        if (kit::Gt(kit::Get(self, V::hspeed), kBeeTop)) kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) - kBeeDrag);
        if (kit::Lt(kit::Get(self, V::hspeed), -kBeeTop)) kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) + kBeeDrag);
    } else {
        kit::Set(self, V::isfloating, 0);
    }
}

// One boost per flight while falling; before it a glide, after it a capped fall.
void Acorn(CInstance* self, CInstance* other) {
    if (!Is(self, V::holding, 0)) return;
    if (Is(self, V::squirrelpropel, 0)) {
        if (kit::Gt(kit::Get(self, V::vspeed), 0) && Pressed(self, other, kVkShift)) {
            kit::Set(self, V::squirrelpropel, 1);
            kit::Set(self, V::vspeed, kAcornBoost);
            kit::Set(self, V::jumpnow, 1);
            kit::Play(self, other, R::snd_spin);
        } else if (kit::Gt(kit::Get(self, V::vspeed), kAcornGlide) && Held(self, other, kVkShift)) {
            kit::Set(self, V::vspeed, kAcornGlide);
        }
    } else if (kit::Gt(kit::Get(self, V::vspeed), kAcornFallCap)) {
        kit::Set(self, V::vspeed, kAcornFallCap);
    }
}

// A cloud platform under the feet, numbered after the highest one in the room; three at most.
void Cloud(CInstance* self, CInstance* other) {
    if (Is(self, V::jumpnow, 1) || !Pressed(self, other, kVkShift)) return;
    kit::Value highest(0);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_cloud, [&] {
        const kit::Value num = kit::Get(s, V::num);
        if (kit::Lt(highest, num)) highest = num;
    });
    if (!kit::Lt(highest, kMostClouds)) return;
    kit::Set(self, V::stompstyle, 1);
    kit::Play(self, other, R::snd_spin);
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::vspeed, kCloudHop);
    const kit::Value x = kit::Call(B::round, self, other, kit::Num(self, V::x) - 24);
    const kit::Value y = kit::Call(B::round, self, other, kit::Num(self, V::y) + 32);
    const int cloud = kit::Call(B::instance_create, self, other, x, y, R::obj_cloud).Int();
    kit::SetOf(cloud, V::num, highest.Real() + 1);
}

// A flap each time the fall reaches its cap with the key held.
void Flap(CInstance* self, CInstance* other) {
    if (!Is(self, V::holding, 0) || !kit::Ge(kit::Get(self, V::vspeed), kFlapAt) || !Held(self, other, kVkShift)) return;
    kit::Set(self, V::powerupfly, 1);
    kit::Set(self, V::vspeed, kFlap);
    kit::Set(self, V::jumpnow, 1);
    kit::Play(self, other, R::snd_flintak);
}

// One double jump per flight, and a hover that any rise refills.
void Crown(CInstance* self, CInstance* other) {
    if (Is(self, V::doublejump, 0) && !Is(self, V::jumpnow, 1) && Pressed(self, other, kVkShift)) {
        kit::Set(self, V::doublejump, 1);
        kit::Set(self, V::vspeed, kDoubleJump);
        kit::Set(self, V::jumpnow, 1);
        kit::Play(self, other, R::snd_jump);
        kit::Play(self, other, R::snd_stomp);
        kit::Call(B::instance_create, self, other, kit::Get(self, V::x), kit::Num(self, V::y) + 32, R::obj_spinthump);
    }
    if (kit::Lt(kit::Get(self, V::powerupfly), kHoverFuel) && kit::Ge(kit::Get(self, V::vspeed), 0) && Is(self, V::holding, 0) &&
        Held(self, other, kVkShift)) {
        kit::Set(self, V::vspeed, 0);
        kit::Set(self, V::gravity, 0);
        kit::Set(self, V::powerupfly, kit::Num(self, V::powerupfly) + 1);
    } else if (kit::Lt(kit::Get(self, V::vspeed), 0)) {
        kit::Set(self, V::powerupfly, 0);
    }
}

bool AbilitiesWork(CInstance* self) {
    return Is(self, V::state, 2) && Is(self, V::isduck, 0) && Is(self, V::stompstyle, 0) && Is(self, V::disablecontrols, 0) &&
           GlobalIs(V::pallik, 0);
}

}  // namespace

namespace player {

void AirAbilities(CInstance* self, CInstance* other) {
    if (!AbilitiesWork(self)) {
        kit::Set(self, V::isfloating, 0);
    } else {
        const auto form = [](int f) { return GlobalIs(V::powerup, f); };
        if (form(kLeaf) || form(kBrakka)) TailWag(self, other);
        if (form(kNinja) || form(kWallShroom) || form(kAcorn)) GrabWall(self, other);
        Float(self, other);
        if (form(kAcorn)) Acorn(self, other);
        if (form(kCloudFlower)) Cloud(self, other);
        if (form(kFlintak)) Flap(self, other);
        if (form(kCrown)) Crown(self, other);
    }
    // The float's loop follows the float in the same frame.
    if (Is(self, V::isfloating, 1) && Is(self, V::floatnow, 0)) {
        kit::Set(self, V::floatnow, 1);
        kit::Call(B::audio_play_sound, self, other, R::snd_spin, 0, 1);
    } else if (Is(self, V::isfloating, 0) && Is(self, V::floatnow, 1)) {
        kit::Set(self, V::floatnow, 0);
        Stop(self, other, R::snd_spin);
    }
}

}  // namespace player
