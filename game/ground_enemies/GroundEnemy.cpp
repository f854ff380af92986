/*
 * Shared helpers for the ground enemies: drawing, start values, the objects left behind on defeat,
 * and the hopping, climbing, hyper-chase and pipe-plant behaviours. Stun, LeaveShell and LeaveBody
 * return the new instance's id so the caller can still write to it before destroying itself. The
 * hyper helpers work as a pair: HyperReboundStep wraps the parent's step, then Chase nudges the
 * speeds and HoldCharge clamps them to 1.5. Each plant phase arms its own alarm index (create and
 * hide 1, rise 2, out 3, withdraw 0), so the phases follow each other through the alarm events.
 */
#include "ground_enemies/GroundEnemy.h"

#include "Function/Function_Math.h"
#include "kit/Kit_Draw.h"
#include "kit/Kit_Queries.h"

namespace ground {

using kit::kWhite;

void DrawExt(CInstance* self, CInstance* other, const kit::Value& x, const kit::Value& y, const kit::Value& xscale,
             const kit::Value& yscale) {
    // Goes through kit::Call with the values unconverted; rotation 0, white blend and alpha 1 are
    // fixed.
    kit::Call(B::draw_sprite_ext, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index), x, y, xscale,
              yscale, 0, kWhite, 1);
}

// Drawn straight through the engine's drawing call: every enemy drawn this way is drawn each frame.
void FacingDraw(CInstance* self, CInstance*) {
    // Only x is rounded; `direct` (±1) becomes the x scale, so -1 mirrors the sprite.
    kit::DrawSpriteExt(B::draw_sprite_ext, self, kit::Num(self, V::sprite_index), kit::Num(self, V::image_index),
                       Math_Round(kit::Num(self, V::x)), kit::Num(self, V::y), kit::Num(self, V::direct), 1, 0, kWhite, 1);
}

void EnemyStart(CInstance* self) {
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 0);
    // -1 means facing left, because FacingDraw uses `direct` as the x scale.
    kit::Set(self, V::direct, -1);
}

void WalkerStart(CInstance* self) {
    EnemyStart(self);
    // Writes 2 into alarm index 10 (value first, then index, as in every alarm write here).
    kit::Set(self, V::alarm, 2, 10);
}

bool PlayerFrom(CInstance* self, CInstance* other, double x) {
    // Uses Ge, so a player standing exactly at `x` counts.
    return kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)) && kit::Ge(kit::GetOf(R::obj_vorlo, V::x), x);
}

int Stun(CInstance* self, CInstance* other, int object, bool hop) {
    // The -8 puts the held form's corner origin over the walker's box; a hop also lifts it 2 px
    // before the vspeed of -3 is applied.
    const int held = kit::Create(self, other, kit::Get(self, V::x).Real() - 8, kit::Get(self, V::y).Real() - (hop ? 2 : 0), object);
    kit::SetOf(held, V::direct, kit::Get(self, V::direct));
    if (hop) kit::SetOf(held, V::vspeed, -3);
    return held;
}

int LeaveShell(CInstance* self, CInstance* other, double dy, int sprite) {
    // `dy` is added unrounded; Knocked passes -2, so the shell appears 2 px above y.
    const int shell = kit::Create(self, other, kit::Get(self, V::x).Real() - 8, kit::Get(self, V::y).Real() + dy, R::obj_shell);
    if (sprite >= 0) kit::SetOf(shell, V::sprite_index, sprite);
    return shell;
}

int LeaveBody(CInstance* self, CInstance* other, int sprite) {
    // Unlike LeaveShell, both coordinates are rounded through the engine before the body is
    // created.
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x).Real() - 8);
    const kit::Value y = kit::Call(B::round, self, other, kit::Get(self, V::y).Real() + 16);
    const int body = kit::Create(self, other, x.Real(), y.Real(), R::obj_enemy_dead);
    kit::SetOf(body, V::sprite_index, sprite);
    return body;
}

void Knocked(CInstance* self, CInstance* other, int sprite) {
    const int shell = LeaveShell(self, other, -2, sprite);
    kit::SetOf(shell, V::vspeed, -3);
    kit::Destroy(self, other);
}

// ---- Hoppers ----

namespace {
constexpr int kFirstHop = 50, kHopEvery = 100;
// With count 0, 1 and 2 the hop is small and the count rises; at 3 it exceeds kSmallHops, so the
// hop is big and the count resets. That gives three small hops and then one big one.
constexpr double kSmallHop = -3, kBigHop = -5, kSmallHops = 2;  // a big hop once the count passes 2
}  // namespace

void HopStart(CInstance* self) {
    kit::Set(self, V::alarm, kFirstHop, 0);
    kit::Set(self, V::hopcount, 0);
}

void Hop(CInstance* self, bool airFrame) {
    // The 1-px lift comes before the speed is set, so the next move starts off the ground.
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    const kit::Value count = kit::Get(self, V::hopcount);
    if (kit::Gt(count, kSmallHops)) {
        kit::Set(self, V::vspeed, kBigHop);
        kit::Set(self, V::hopcount, 0);
    } else {
        kit::Set(self, V::vspeed, kSmallHop);
        kit::Set(self, V::hopcount, count.Real() + 1);
    }
    if (airFrame) kit::Set(self, V::image_index, 1);
    // Re-armed on every hop, whether big or small, so the spacing stays at 100 steps.
    kit::Set(self, V::alarm, kHopEvery, 0);
}

void StandAndFace(CInstance* self, CInstance* other) {
    kit::EventInherited(self, other);
    // Checked only after the inherited step has run; gravity 0 is taken as standing.
    if (kit::Eq(kit::Get(self, V::gravity), 0)) kit::Set(self, V::image_index, 0);
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return;
    kit::Set(self, V::direct, kit::Gt(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x)) ? 1 : -1);
}

// ---- Climbers ----

namespace {
constexpr double kClimbUp = -0.75, kClimbDown = 1.5;

void Climb(CInstance* self, double speed) {
    kit::Set(self, V::vspeed, speed);
    // Climbing up (a negative speed) gives direct 1. ClimberDraw uses this as the y scale, so the
    // climber is upright going up and flipped going down.
    kit::Set(self, V::direct, speed < 0 ? 1 : -1);
}

// Something climbable touches the 1-px row from the box's left to its right edge at `y`.
bool ClimbableRow(CInstance* self, CInstance* other, double y) {
    const double l = kit::Num(self, V::bbox_left), r = kit::Num(self, V::bbox_right);
    return kit::Ne(kit::Call(B::collision_rectangle, self, other, l, y, r, y, R::obj_climb, 0, 0), kit::kNoone);
}
}  // namespace

void ClimbStart(CInstance* self) { kit::Set(self, V::vspeed, kClimbUp); }
void ClimbDown(CInstance* self) { Climb(self, kClimbDown); }

bool ClimbTurn(CInstance* self, CInstance* other) {
    const kit::Value v = kit::Get(self, V::vspeed);
    // Both tests depend on the sign of vspeed, so a climber with vspeed 0 never turns. The early
    // return allows at most one turn per call.
    if (kit::Lt(v, 0) && !ClimbableRow(self, other, kit::Num(self, V::bbox_top) - 1)) {
        ClimbDown(self);
        return true;
    }
    if (kit::Gt(v, 0) && !ClimbableRow(self, other, kit::Num(self, V::bbox_bottom) + 1)) {
        Climb(self, kClimbUp);
        return true;
    }
    return false;
}

void ClimberDraw(CInstance* self, CInstance* other) {
    const double direct = kit::Num(self, V::direct);
    // With direct 1 it draws at round(y) with y scale 1. With direct -1 it draws at round(y) + 16
    // with y scale -1, flipped over the same 16 px.
    const double y = kit::Call(B::round, self, other, kit::Get(self, V::y)).Real() + 8 - 8 * direct;
    DrawExt(self, other, kit::Get(self, V::x), y, 1, direct);
}

// ---- Hyper kinds ----

namespace {
constexpr double kCharge = 1.5;
constexpr double kPull = 0.05;
}  // namespace

// A speed held at the top is no longer below the bottom: one read decides.
void HoldCharge(CInstance* self, const CompiledVariable& v) {
    const kit::Value now = kit::Get(self, v);
    // For example, 1.7 becomes 1.5 and -2 becomes -1.5; anything within ±1.5, including 0, is left
    // alone.
    if (kit::Gt(now, kCharge)) kit::Set(self, v, kCharge);
    else if (kit::Lt(now, -kCharge)) kit::Set(self, v, -kCharge);
}

// The parents' step never writes prevhspeed, so after it prevhspeed still holds the speed taken before.
void HyperReboundStep(CInstance* self, CInstance* other) {
    const kit::Value before = kit::Get(self, V::hspeed);
    // Stored before the inherited step, so the handlers inside it can read the speed from before
    // this step.
    kit::Set(self, V::prevhspeed, before);
    kit::EventInherited(self, other);
    const kit::Value h = kit::Get(self, V::hspeed);
    // For example, if a wall turns 1.2 into -1.2, the sign is -1 and the new speed is -1.5. If the
    // step zeroes hspeed, sign gives 0 and it stays 0.
    if (kit::Ne(h, before)) kit::Set(self, V::hspeed, kit::Call(B::sign, self, other, h).Real() * kCharge);
}

// The swimmers and chargers ask every step: the player's presence goes straight to the engine.
void Chase(CInstance* self, CInstance* other, bool vertical) {
    if (!kit::InstanceExists(B::instance_exists, self, other, R::obj_vorlo)) return;
    const bool left = kit::Le(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x));
    // Le means a player at the same x pulls to the left: hspeed drops by 0.05.
    const double h = kit::Get(self, V::hspeed).Real() + (left ? -kPull : kPull);
    if (!vertical) {
        kit::Set(self, V::hspeed, h);
        kit::Set(self, V::direct, left ? -1 : 1);
        HoldCharge(self, V::hspeed);
        return;
    }
    // A swimmer at full speed would set its side speed past the hold and back every step. It is set
    // once, held already (the stored speed passes the hold exactly when this sum does, or lands on
    // it): the vertical speed set after it always changes (by the pull, at the fall cap at most), so
    // direction and speed come out of the same final pair of speeds.
    kit::Set(self, V::hspeed, h > kCharge ? kCharge : h < -kCharge ? -kCharge : h);
    kit::Set(self, V::direct, left ? -1 : 1);
    const bool up = kit::Le(kit::GetOf(R::obj_vorlo, V::y), kit::Get(self, V::y));
    // Le again, so an equal y pulls upward.
    kit::Set(self, V::vspeed, kit::Get(self, V::vspeed).Real() + (up ? -kPull : kPull));
    HoldCharge(self, V::vspeed);
}

void HyperChase(CInstance* self, CInstance* other, bool vertical) {
    // Does nothing until something sets `chargenow` to exactly 1; the hyper Create sets it to 0.
    if (kit::Eq(kit::Get(self, V::chargenow), 1)) Chase(self, other, vertical);
}

void HyperWalkerStep(CInstance* self, CInstance* other, bool always) {
    HyperReboundStep(self, other);
    if (always) Chase(self, other, false);
    else HyperChase(self, other, false);
    // The animation speed is a third of the overall speed, which includes vspeed.
    kit::Set(self, V::image_speed, kit::Get(self, V::speed).Real() / 3);
}

// ---- Plants in pipes ----

namespace {
constexpr double kPlantSpeed = 0.75;
constexpr double kBehindFrontTiles = 10;

void Hidden(CInstance* self) {
    // These are the values the header describes as making the plant untouchable.
    kit::Set(self, V::hardness, 100);
    kit::Set(self, V::stomp, -1);
}
// Chooses the speed variable for the way's axis, so one set of phase functions serves all four
// directions.
const CompiledVariable& Moving(const PlantWay& way) { return way.sideways ? V::hspeed : V::vspeed; }
}  // namespace

// For kPlantUp the nearness box runs from (x-32, y-64) to (x+32, y+32) around the hidden point.
const PlantWay kPlantUp{false, -kPlantSpeed, {-32, -64, 32, 32}, -8, 0, 0, -1};
const PlantWay kPlantDown{false, kPlantSpeed, {-32, 0, 32, 96}, -8, 16, 0, 17};
const PlantWay kPlantRight{true, kPlantSpeed, {0, -32, 96, 32}, 16, -8, 25, -8};
const PlantWay kPlantLeft{true, -kPlantSpeed, {-64, -32, 32, 32}, 0, -8, 7, -8};

void PlantCreate(CInstance* self, const PlantTimes& times) {
    Hidden(self);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::alarm, times.hidden, 1);
    kit::Set(self, V::depth, kBehindFrontTiles);
}

bool PlantMayRise(CInstance* self, CInstance* other, const PlantWay& way) {
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return false;
    const double x = kit::Get(self, V::x).Real(), y = kit::Get(self, V::y).Real();
    // Tests the player object in the way's rectangle using the plant's current x and y. Outside
    // the hidden phase these are not the hidden point.
    const kit::Value found = kit::Call(B::collision_rectangle, self, other, x + way.near[0], y + way.near[1], x + way.near[2],
                                       y + way.near[3], R::obj_vorlo, 0, 0);
    // If no player exists, this has already returned false, so with no player the plant stays in.
    return kit::Eq(found, kit::kNoone);
}

void PlantRise(CInstance* self, const PlantWay& way, const PlantTimes& times) {
    kit::Set(self, Moving(way), way.rise);
    kit::Set(self, V::alarm, times.rise, 2);
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 1);
}

void PlantCheck(CInstance* self, CInstance* other, const PlantWay& way, bool near, const PlantTimes& times) {
    const bool may = near ? PlantMayRise(self, other, way) : kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo));
    // When it may not rise, writing 1 to alarm 1 repeats the check on the next step instead of
    // waiting a full hidden period.
    if (may) PlantRise(self, way, times);
    else kit::Set(self, V::alarm, 1, 1);
}

void PlantOut(CInstance* self, const PlantWay& way, const PlantTimes& times) {
    // Zeroes only the way's axis; the other speed is never touched by the plant phases.
    kit::Set(self, Moving(way), 0);
    kit::Set(self, V::alarm, times.out, 3);
}

void PlantWithdraw(CInstance* self, const PlantWay& way, const PlantTimes& times) {
    // Going back uses the same speed and the same `times.rise` as going out, so it ends where it
    // started apart from drift.
    kit::Set(self, Moving(way), -way.rise);
    kit::Set(self, V::alarm, times.rise, 0);
}

void PlantHide(CInstance* self, const PlantWay& way, const PlantTimes& times) {
    kit::Set(self, Moving(way), 0);
    // Snaps exactly back to the start coordinate, so that drift from the fractional speed never
    // builds up over many cycles.
    if (way.sideways) kit::Set(self, V::x, kit::Get(self, V::xstart));
    else kit::Set(self, V::y, kit::Get(self, V::ystart));
    kit::Set(self, V::alarm, times.hidden, 1);
    Hidden(self);
}

void PlantSmoke(CInstance* self, CInstance* other, double dx, double dy) {
    kit::Create(self, other, kit::Get(self, V::x).Real() + dx, kit::Get(self, V::y).Real() + dy, R::obj_smoke);
    // Destroyed right after the smoke is created, so no body is left behind.
    kit::Destroy(self, other);
}

void PlantFlippedDraw(CInstance* self, CInstance* other, const PlantWay& way) {
    if (way.sideways) {
        const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
        // With x scale -1 the sprite extends left from its origin; the +32 moves the mirrored
        // image back over the 32-px box.
        DrawExt(self, other, x.Real() + 32, kit::Get(self, V::y), -1, 1);
    } else {
        const kit::Value y = kit::Call(B::round, self, other, kit::Get(self, V::y));
        DrawExt(self, other, kit::Get(self, V::x), y.Real() + 32, 1, -1);
    }
}

}  // namespace ground
