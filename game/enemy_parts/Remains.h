#pragma once
// What defeated enemies leave, the shells, and the enemies' shots and parts. One source file per
// family of objects: the remains (dead, stomped and multi-segment bodies, the flattened walker, the
// carried dream-world enemy) in Remains.cpp, the loose shell in Shell.cpp, the shell in the player's
// hands in ShellHeld.cpp; the bullets and cannon shots in Bullets.cpp, the circling parts of fire
// bars, chains and the spinning disc in Orbiters.cpp, the caster's copy and its bolt in
// QuazzelCopy.cpp, the statue's flame in StatueFire.cpp, the airship's engine flames in
// EngineFlames.cpp, the wrench and the puffnik ball in ThrownShots.cpp, the torpedo launcher in
// Torpedo.cpp; the casting bosses' shots and wobrin's ball in BossMagic.cpp, the wheel's platforms,
// riders and fire in MalgrixWheel.cpp, the vintrob's bombs in VintrobBombs.cpp, the quenna's egg in
// QuennaEgg.cpp, the fire biter's tail in FireTail.cpp. The world enemies' parts and states: the
// mole's leap and walker in Durgle.cpp, the cloud riders' egg and ticker in NimbalEgg.cpp, the
// blossoms' balls in BlossomBalls.cpp, the torch's jet in TorchFlames.cpp, the fire snake's tail in
// FireSnakePart.cpp, the scorch sun's pace-maker in ScorchSunPace.cpp, the ghost ring and trail in
// SprookRing.cpp, the bone pile in CrumbleBones.cpp, the carried bomb in BombGuyUp.cpp, the fumbrels'
// fire in FumbrelFire.cpp; the frozen enemy's block of ice in EnemyFrozen.cpp and its carried form
// in FrozenPickup.cpp; the throwers' hammer and fire in ThrowerWeapons.cpp, their boomerang in
// Boomerang.cpp. What the shots share (ending off view, hurting the player) is in EnemyShot.h.
//
// Every object here is made by someone else: an enemy's defeat, a pick-up, another shell. Each one
// is written and tested through what its creator does, create it and write a few variables right
// after its Create, so these objects never wait for the enemies that make them; an enemy that
// creates one later adds a single test of the whole road from its side.
//
// The placement is the creator's: a body goes where the creator puts it, and only the shells round
// their own bodies' position.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace remains {

// A killed enemy's body (obj_enemy_dead: hops, then falls out of the room upside down) at (x, y),
// showing `sprite` at `frame` with horizontal scale `xscale`. The new instance's id.
int DeadBody(CInstance* self, CInstance* other, double x, double y, int sprite, double frame = 0, double xscale = 1);
// The same for a stomped enemy without a stomp form of its own (obj_enemy_stomped: drops from rest).
int StompedBody(CInstance* self, CInstance* other, double x, double y, int sprite, double frame = 0, double xscale = 1);

// The start of what the player carries upside down after pulling up a dream-world enemy: the carry
// parent's start set here (the parent's Create does not run), animating, hanging upside down.
void CarriedUpsideDown(CInstance* self);

// For the parts that fall lighter than an enemy: true when the vertical move just found self
// standing (gravity 0); otherwise the parent's pull in the air is replaced by `airGravity`.
inline bool StandsElseFloats(CInstance* self, double airGravity) {
    if (kit::Eq(kit::Get(self, V::gravity), 0)) return true;
    kit::Set(self, V::gravity, airGravity);
    return false;
}
// What a landed leap or egg turns into: `object` at (x + dx, y), and self gone.
inline void BecomeAt(CInstance* self, CInstance* other, int object, double dx) {
    kit::Create(self, other, kit::Num(self, V::x) + dx, kit::Num(self, V::y), object);
    kit::Destroy(self, other);
}
// A block of ice breaking, frozen or carried: the bump and the shatter, four ice shards from (x, y)
// thrown at 45, 60, 120 and 135 degrees, and self gone.
void ShatterIce(CInstance* self, CInstance* other, double x, double y);

}  // namespace remains
