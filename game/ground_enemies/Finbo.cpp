// The finbo: a fish that swims back and forth on its line in the water, bobs while it cruises there
// and leaps at a player passing above. Out of the water it falls, hops on dry ground, and takes the
// row under the surface it lands in as its new line. The spiked kind cannot be stomped. Walls,
// landing and the contact with the player are the enemy parents'.
#include "forms/Forms.h"
#include "ground_enemies/GroundEnemy.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

enum Hop { kSwimming = 0, kRising = 1, kFalling = 2 };

constexpr int kBobEvery = 10;
constexpr double kBob[8] = {1, 0, -1, -2, -1, 0, 1, 2};
constexpr double kWaterGravity = 0.125;
constexpr double kSinkBack = 1;
constexpr double kLandHop = -3, kOutOfWater = -4;
constexpr double kLeap = -5, kLeapDrift = 0.5;
constexpr double kLeapClear = 40;  // the water must end (and no block stand) this far above
constexpr double kReach = 56, kAbove = 32;
constexpr double kLineUnderSurface = 16;

// A slope at the bottom edge two steps ahead turns the fish back in the water.
void TurnAtSlope(CInstance* self, CInstance* other) {
    const double h = kit::Num(self, V::hspeed);
    const Box b = BoxOf(self);
    const auto slopeAt = [&](double x) {
        return kit::Ne(kit::Call(B::collision_point, self, other, x, b.b, R::obj_slopeparent, 1, 0), kit::kNoone);
    };
    if ((kit::Gt(h, 0) && slopeAt(b.r + 2 * h)) || (kit::Lt(h, 0) && slopeAt(b.l + 2 * h))) kit::Set(self, V::hspeed, -h);
}

// Out of the water above and no block there, with the player close beside and well above it.
bool MayLeap(CInstance* self, CInstance* other, double x, double y) {
    if (forms::PlaceMeeting(self, other, x, y - kLeapClear, R::obj_swim) || forms::PlaceMeeting(self, other, x, y - kLeapClear, R::obj_solid))
        return false;
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return false;
    const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
    return kit::Gt(px, x - kReach) && kit::Lt(px, x + kReach) && kit::Lt(kit::GetOf(R::obj_vorlo, V::y), y - kAbove);
}

void Swim(CInstance* self, CInstance* other) {
    const kit::Value y = kit::Get(self, V::y), line = kit::Get(self, V::swimspot);
    if (kit::Gt(y, line)) kit::Set(self, V::y, line);
    else if (kit::Lt(y, line)) kit::Set(self, V::vspeed, kSinkBack);
    TurnAtSlope(self, other);
    const double x = kit::Num(self, V::x), yNow = kit::Num(self, V::y);
    if (!MayLeap(self, other, x, yNow)) return;
    kit::Set(self, V::vspeed, kLeap);
    kit::Set(self, V::hspeed, kit::Lt(kit::GetOf(R::obj_vorlo, V::x), x) ? -kLeapDrift : kLeapDrift);
    kit::Set(self, V::hopnow, kRising);
}

}  // namespace

void qvl_Object_obj_finbofinbo_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ground::WalkerStart(self);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::offset, 0);
    kit::Set(self, V::offsetnext, 0);
    kit::Set(self, V::alarm, kBobEvery, 0);
    kit::Set(self, V::swimspot, kit::Get(self, V::y));
    kit::Set(self, V::hopnow, kSwimming);
}

// The bob: only while swimming exactly on its line; the phase runs on regardless.
void qvl_Object_obj_finbofinbo_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int phase = static_cast<int>(kit::Num(self, V::offsetnext));
    const bool onLine = Is(self, V::hopnow, kSwimming) &&
                        kit::Eq(kit::Call(B::round, self, other, kit::Get(self, V::y)), kit::Get(self, V::swimspot));
    kit::Set(self, V::offset, onLine && phase >= 0 && phase < 8 ? kBob[phase] : 0);
    const int next = phase + 1;
    kit::Set(self, V::offsetnext, next == 8 ? 0 : next);
    kit::Set(self, V::alarm, kBobEvery, 0);
}

// The parent's step first: its vertical move tells whether the fish stands (gravity 0), and then
// the fish's own pull replaces the parent's.
void qvl_Object_obj_finbofinbo_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (Is(self, V::gravity, 0) && kit::Gt(kit::Get(self, V::hopnow), kSwimming)) kit::Set(self, V::vspeed, kLandHop);
    kit::Set(self, V::gravity, Is(self, V::hopnow, kSwimming) ? 0 : kWaterGravity);
    if (Is(self, V::hopnow, kRising) && kit::Gt(kit::Get(self, V::vspeed), 0)) kit::Set(self, V::hopnow, kFalling);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (forms::PlaceMeeting(self, other, x, y, R::obj_swim)) {
        if (Is(self, V::hopnow, kSwimming)) {
            Swim(self, other);
        } else if (Is(self, V::hopnow, kFalling)) {
            kit::Set(self, V::hopnow, kSwimming);
            const kit::Value water = kit::Call(B::instance_place, self, other, x, y, R::obj_swim);
            kit::Set(self, V::swimspot, kit::GetOf(water.Int(), V::y).Real() + kLineUnderSurface);
        }
        return;
    }
    if (Is(self, V::hopnow, kSwimming)) kit::Set(self, V::vspeed, kOutOfWater);
    kit::Set(self, V::hopnow, kFalling);
}

// Mirrored by its facing; the bob moves the picture only.
void qvl_Object_obj_finbofinbo_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    ground::DrawExt(self, other, x, kit::Num(self, V::y) + kit::Num(self, V::offset), kit::Get(self, V::direct), 1);
}

void qvl_Object_obj_spikedfinbo_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::stomp, 1);
}
