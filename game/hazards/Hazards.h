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
#include "enemy_parts/Remains.h"
#include "ground_enemies/GroundEnemy.h"
#include "kit/Kit.h"
#include "level_runtime/Parents.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace hazards {

inline bool PlayerExists(CInstance* self, CInstance* other) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo));
}

// The spawners that work in a stretch of the level (the spell caster's and the view-edge ones):
// the whole room until a range text on their cell narrows it, the player strictly inside.
inline void WholeRoomRange(CInstance* self) {
    kit::Set(self, V::xmin, 0);
    kit::Set(self, V::xmax, kit::Get(self, V::room_width));
}
inline bool PlayerInRange(CInstance* self, CInstance* other) {
    if (!PlayerExists(self, other)) return false;
    const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
    return kit::Gt(px, kit::Get(self, V::xmin)) && kit::Lt(px, kit::Get(self, V::xmax));
}

// The biters face the player by their 16-px box's centre; a player right on it leaves the facing.
inline void FacePlayerFromCentre(CInstance* self) {
    const double centre = kit::Num(self, V::x) + 8;
    const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
    if (kit::Gt(centre, px)) kit::Set(self, V::direct, -1);
    else if (kit::Lt(centre, px)) kit::Set(self, V::direct, 1);
}

// For sprites whose origin is their left edge: the frame at round(x), y facing right, mirrored by
// `direct` and shifted back 16 px facing left, so both cover the same 16 columns.
inline void ColumnDraw(CInstance* self, CInstance* other) {
    const double direct = kit::Num(self, V::direct);
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real() + 8 - 8 * direct;
    ground::DrawExt(self, other, x, kit::Get(self, V::y), direct, 1);
}

// A biter's killed body at (round(x), round(y + 16)) showing its sprite and frame, and, when
// `count` > 0, that many `piece`s falling one after another from (round(x + dx), round(y + 16)),
// mirrored by `xscale`.
inline void BiterRemains(CInstance* self, CInstance* other, double dx, int piece, double count, double xscale) {
    const double x = kit::Num(self, V::x), below = kit::Num(self, V::y) + 16;
    const double bodyY = kit::Call(B::round, self, other, below).Real();
    remains::DeadBody(self, other, kit::Call(B::round, self, other, x).Real(), bodyY, kit::Get(self, V::sprite_index).Int(),
                      kit::Num(self, V::image_index));
    if (!kit::Gt(count, 0)) return;
    const int body = kit::Create(self, other, kit::Call(B::round, self, other, x + dx).Real(), bodyY, R::obj_enemy_multidead);
    kit::SetOf(body, V::killsprite, piece);
    kit::SetOf(body, V::killxscale, xscale);
    kit::SetOf(body, V::count, count);
}

}  // namespace hazards
