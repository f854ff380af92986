// The shots' shared pieces (see Projectile.h for who calls which).
#include "forms/Projectile.h"

#include "level_runtime/Parents.h"

using namespace parents;

namespace projectile {

namespace {

constexpr double kBounce = -2.5;        // the relaunch from the ground
constexpr double kMeltReachX = 6;       // how near an ice coin must be to melt, beside the box
constexpr double kMeltReachY = 4;       // and above or below it
constexpr int kClimb = 32;              // the loop's steps climbing at 1 px a step
constexpr int kCruise = 40;             // level
constexpr int kLeg = 16;                // sinking before the turn, and after it

}  // namespace

void BallCreate(CInstance* self, CInstance* other) {
    kit::Play(self, other, R::snd_fireball);
    kit::Set(self, V::image_speed, 0.15);
}

void LoopStart(CInstance* self) {
    kit::Set(self, V::vspeed, -1);
    kit::Set(self, V::alarm, kClimb, 0);
}

// The climb and the sinking need not cancel to the pixel: the way back is put at the throwing height.
void LoopAlarm(CInstance* self, int alarm) {
    switch (alarm) {
    case 0:
        kit::Set(self, V::vspeed, 0);
        kit::Set(self, V::alarm, kCruise, 1);
        break;
    case 1:
        kit::Set(self, V::vspeed, 1);
        kit::Set(self, V::alarm, kLeg, 2);
        break;
    case 2:
        kit::Set(self, V::hspeed, -kit::Num(self, V::hspeed));
        kit::Set(self, V::alarm, kLeg, 3);
        break;
    default:
        kit::Set(self, V::vspeed, 0);
        kit::Set(self, V::y, kit::Get(self, V::ystart));
        break;
    }
}

void Burst(CInstance* self, CInstance* other) {
    kit::Play(self, other, R::snd_bump);
    kit::Create(self, other, kit::Num(self, V::x) - 8, kit::Num(self, V::y), R::obj_smoke);
    kit::Destroy(self, other);
}

void BallStep(CInstance* self, CInstance* other) {
    kit::Set(self, V::prevhspeed, kit::Get(self, V::hspeed));
    kit::EventInherited(self, other);
    // The horizontal move turns a ball round at a wall.
    if (kit::Ne(kit::Get(self, V::hspeed), kit::Get(self, V::prevhspeed))) kit::EventUser(self, other, 0);
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Destroy(self, other);
    if (Is(self, V::gravity, 0)) {
        kit::Set(self, V::vspeed, kBounce);
        kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    }
}

bool MeltIceCoin(CInstance* self, CInstance* other) {
    const Box b = BoxOf(self);
    const kit::Value coin =
        Find(self, other, b.l - kMeltReachX, b.t - kMeltReachY, b.r + kMeltReachX, b.b + kMeltReachY, R::obj_icecoin, false);
    if (kit::Eq(coin, kit::kNoone)) return false;
    UserOf(self, other, coin.Int(), 0);
    return true;
}

void FireballHit(CInstance* self, CInstance* enemy) {
    if (Is(enemy, V::hardness, 0)) {
        kit::Play(self, enemy, R::snd_kick);
        Popup100(self, enemy, kit::Num(enemy, V::x), kit::Num(enemy, V::y));
        UserOf(self, enemy, kit::kOther, 0);
    }
    // The defeat may have hardened the enemy: read again.
    if (kit::Lt(kit::Get(enemy, V::hardness), kPassHardness)) kit::EventUser(self, enemy, 0);
}

void ComboHit(CInstance* self, CInstance* enemy) {
    Combo(self, enemy, kit::Num(self, V::id), kit::Num(enemy, V::id), 1);
    UserOf(self, enemy, kit::kOther, 0);
}

}  // namespace projectile
