#pragma once
// The ghosts that stalk the player's back. What every ghost shares is here once:
// - h is the ghost's centre line as an offset from its x: 8 for the 16-px ghosts, 32 for the big one.
// - The player has its back to a ghost when it stands right of the centre line facing right, or left
//   of it facing left; a player exactly on the line never does.
// - A ghost flies (speed and direction, no gravity, no walls) and aims from its own (x, y), its
//   top-left corner, at the player's (x, y); it turns at most 8 degrees a step and faces the player
//   across its centre line.
// - The mirrored ghost draw covers the same pixels whichever way the ghost faces: facing left the
//   picture is mirrored about the centre line.
// - Create replaces the enemy parent's: Start. Alarm 0 ends a cool-down: Ready.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ghost {

constexpr double kSmall = 8, kBig = 32;

// hardness as given, stomp 2 (never stomped: a spin jump bounces off), facing left, frames by hand,
// not ready until alarm 0 goes off 8 steps on.
void Start(CInstance* self, double hardness);
// ready = 1.
void Ready(CInstance* self);
// The ghosts that never hide (the ring's and the snake): hardness 1, stomp 2, facing left, the
// chasing face (frame 1) held.
void ChasingFace(CInstance* self);
// The ghost may react to the player: there is one, the ghost is not outside the view and is ready.
bool Awake(CInstance* self, CInstance* other);
// Whether the player has its back to the ghost whose centre line is x + h.
bool BackTurned(CInstance* self, CInstance* other, double h);
// point_direction from the ghost's (x, y) to the player's.
kit::Value Aim(CInstance* self, CInstance* other);
// A step of the chase: turned toward the player by at most 8 degrees, then facing it.
void Pursue(CInstance* self, CInstance* other, double h);
// ready = 0 and the cool-down of 8 steps in alarm 0.
void CoolDown(CInstance* self);
// The sprite's frame at (round(x) + h - h * direct, y), x scale `direct`, white, `alpha`.
void MirroredDraw(CInstance* self, CInstance* other, double h, double alpha = 1);

}  // namespace ghost
