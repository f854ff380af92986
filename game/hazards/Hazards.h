#pragma once
// Hazards, airship and throwing enemies. What a member is written on:
// - The enemy parents (level_runtime) own the contact with the player, the bumps from below, the
//   defeats and the culling; a member that must keep running outside the view takes
//   obj_enemyparent (or no parent at all) instead of obj_deactenemyparent.
// - The orbiting parts of the rotating hazards and the shots of the throwers are enemy parts
//   (enemy_parts): a member creates them and writes their speeds right after their Create.
// - A platform that carries the player goes through mechanisms::Ride (mechanisms/Riding.h).
// - Every comparison goes through the kit, every collision test through collision_rectangle or
//   place_meeting, so the numbers are the script rules' own.
#include "kit/Kit.h"
#include "level_runtime/Parents.h"
#include "qvl_module.h"
#include "qvl_resources.h"
