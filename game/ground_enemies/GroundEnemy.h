#pragma once
// How an enemy of this game is written. The enemy parents (level_runtime) own walking, walls,
// ledges, the contact with the player and bumps from below; an enemy adds only what differs:
// - Record: parent obj_deactenemyparent when it may sleep outside the view band, obj_enemyparent when
//   it must never be culled; sprite, mask, depth, visible, not solid; `events` names every handler
//   the object has, an empty one included where it switches a parent's event off.
// - Create sets `hardness`, `stomp`, `direct` (and usually `alarm[10]` and `image_speed`) itself and
//   does not run the parent's Create unless it needs something more of it.
// - Defeat comes only as user events 0 (killed), 1 (stomped) and 5 (hit from below). A replacement
//   is created, written through the id it returns in the same event, and then the enemy destroys
//   itself (what follows instance_destroy in the handler still runs).
// - Every user event goes through kit::EventUser, every comparison through the kit.
// - An enemy that faces its walking direction draws with FacingDraw; one drawn flipped or shifted
//   otherwise, with DrawExt.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ground {

// The enemy's sprite and frame at (x, y), scaled (a negative scale mirrors), unturned, untinted, opaque.
void DrawExt(CInstance* self, CInstance* other, const kit::Value& x, const kit::Value& y, const kit::Value& xscale,
             const kit::Value& yscale);
// The enemy's sprite and frame at round(x), y, mirrored by `direct`.
void FacingDraw(CInstance* self, CInstance* other);
// An enemy's start: hardness 0, stomp 0, turned left.
void EnemyStart(CInstance* self);
// A walker's start: EnemyStart, walking after two steps (alarm 10).
void WalkerStart(CInstance* self);
// True when the player exists and its x is at least `x`.
bool PlayerFrom(CInstance* self, CInstance* other, double x);
// A walker stunned into the held form `object`, whose origin is its box's corner, so it covers the
// walker's box and faces its way: at (x - 8, y), or knocked up from 2 px higher at vspeed -3 when
// `hop` (a hit from below). The held form's id; the walker stays for its caller to destroy.
int Stun(CInstance* self, CInstance* other, int object, bool hop);

// ---- Hoppers: one hop every 100 steps, three small ones and then a big one ----

// The first hop 50 steps on, the count at 0.
void HopStart(CInstance* self);
// Lifted 1 px off the ground so the next move finds it airborne, then -3 (or -5 after three small
// hops, counting again); in the air too. `airFrame`: frame 1 until it stands again.
void Hop(CInstance* self, bool airFrame);
// The step of a hopper that stays on its spot: the enemy parent's step, frame 0 while standing, then
// turned to the player (left at equal x); with no player it keeps its facing.
void StandAndFace(CInstance* self, CInstance* other);

// ---- Climbers: up a climbable column at 0.75, down at 1.5 ----

// The climber's start speed (up, facing up).
void ClimbStart(CInstance* self);
// Turned down (facing down).
void ClimbDown(CInstance* self);
// Turned down when the row just over the box holds nothing climbable, else turned up when the row
// just under it holds nothing: at most one turn a step. True when it turned.
bool ClimbTurn(CInstance* self, CInstance* other);
// Upright while climbing; upside down on the way down, over the same 16 px (round(y) + 16). Never
// mirrored sideways, x as it is.
void ClimberDraw(CInstance* self, CInstance* other);

// ---- Shelled enemies ----
// The shell left where the walker's box was: obj_shell at (x - 8, y + dy), unrounded, given
// `sprite` unless it is negative (the shell keeps its own). The shell's id.
int LeaveShell(CInstance* self, CInstance* other, double dy, int sprite);
// The falling shell of a killed walker: obj_enemy_dead at (round(x - 8), round(y + 16)) showing
// `sprite` from frame 0. The body's id.
int LeaveBody(CInstance* self, CInstance* other, int sprite);

// Knocked over from below: the shell at (x - 8, y - 2) thrown up at 3 px a step, wearing `sprite`;
// the enemy goes.
void Knocked(CInstance* self, CInstance* other, int sprite);

// ---- Hyper kinds: charge at the player ----
// Around the parent's step: anything that turned it (a wall, another enemy) sends it off at full
// speed (1.5) the new way.
void HyperReboundStep(CInstance* self, CInstance* other);
// `v` (a speed) held within 1.5 either way.
void HoldCharge(CInstance* self, const CompiledVariable& v);
// With a player: 0.05 a step toward the player's side, facing it (an equal x counts as left), and,
// when `vertical`, 0.05 toward its height too (an equal y counts as up); each speed held within 1.5.
void Chase(CInstance* self, CInstance* other, bool vertical);
// Chase, once charging (`chargenow` 1).
void HyperChase(CInstance* self, CInstance* other, bool vertical);
// The whole step of a walker that charges along the ground: HyperReboundStep, the chase (from its
// first step when `always`, else once charging), then the animation at a third of the speed.
void HyperWalkerStep(CInstance* self, CInstance* other, bool always);

// ---- Plants in pipes ----
// A plant waits hidden at its creation point (hardness 100, stomp -1: nothing touches it), comes
// out unless the player is near the pipe mouth, stays out, goes back and is put back exactly on
// its hidden point. A direction is one row; the kinds that spit or blow add their own rows.
struct PlantWay {
    bool sideways;         // moves by hspeed and is restored to xstart, else vspeed and ystart
    double rise;           // the speed out of the pipe (the way back is its negation)
    double near[4];        // the nearness rectangle from the hidden point: x1, y1, x2, y2 offsets
    double smokeX, smokeY; // the puff over the head, from (x, y)
    double spawnX, spawnY; // where a spitting plant's fireball starts, from (x, y)
};
extern const PlantWay kPlantUp, kPlantDown, kPlantRight, kPlantLeft;

// How long each phase lasts, in alarm counts.
struct PlantTimes {
    int rise = 43, out = 100, hidden = 100;
};

// Create: hidden, animating, first check after `times.hidden` steps, behind the front tiles.
void PlantCreate(CInstance* self, const PlantTimes& times = {});
// True when the player exists and its box is outside the way's nearness rectangle.
bool PlantMayRise(CInstance* self, CInstance* other, const PlantWay& way);
// Starts the rise (harmful and vulnerable from now on).
void PlantRise(CInstance* self, const PlantWay& way, const PlantTimes& times = {});
// The check: rise when allowed (`near` false skips the nearness test, only a player is needed),
// else check again next step.
void PlantCheck(CInstance* self, CInstance* other, const PlantWay& way, bool near, const PlantTimes& times = {});
// Fully out: stops and stays `times.out` steps.
void PlantOut(CInstance* self, const PlantWay& way, const PlantTimes& times = {});
// Goes back in for `times.rise` steps.
void PlantWithdraw(CInstance* self, const PlantWay& way, const PlantTimes& times = {});
// Hidden again on the hidden point; next check after `times.hidden` steps.
void PlantHide(CInstance* self, const PlantWay& way, const PlantTimes& times = {});
// Killed: a puff of smoke at (x + dx, y + dy) and no body.
void PlantSmoke(CInstance* self, CInstance* other, double dx, double dy);
// The downward and leftward kinds draw flipped over the box their mask covers, head toward the way
// out: upside down from round(y) + 32, or mirrored from round(x) + 32.
void PlantFlippedDraw(CInstance* self, CInstance* other, const PlantWay& way);

}  // namespace ground
