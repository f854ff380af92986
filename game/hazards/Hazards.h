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
#include "ground_enemies/GroundEnemy.h"
#include "kit/Kit.h"
#include "level_runtime/Parents.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace hazards {

// For sprites whose origin is their left edge: the frame at round(x), y facing right, mirrored by
// `direct` and shifted back 16 px facing left, so both cover the same 16 columns.
inline void ColumnDraw(CInstance* self, CInstance* other) {
    const double direct = kit::Num(self, V::direct);
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real() + 8 - 8 * direct;
    ground::DrawExt(self, other, x, kit::Get(self, V::y), direct, 1);
}

}  // namespace hazards
