#pragma once
// Where the contact tests put the player against an enemy part: its feet 2 px into the part's top
// (from above, falling at 2) or its right edge 2 px into the part's left side, feet level with the
// part's bottom (from the side, standing).
#include "EnemyKit.h"

namespace partskit {

inline void PutPlayerAgainst(gamerig::GameRig& rig, CInstance* player, CInstance* part, bool above) {
    const double left = rig.Num(part, "bbox_left"), right = rig.Num(part, "bbox_right");
    const double dx = above ? (left + right) / 2 - (rig.Num(player, "bbox_left") + rig.Num(player, "bbox_right")) / 2
                            : left + 2 - rig.Num(player, "bbox_right");
    const double dy = above ? rig.Num(part, "bbox_top") + 2 - rig.Num(player, "bbox_bottom")
                            : rig.Num(part, "bbox_bottom") - rig.Num(player, "bbox_bottom");
    rig.Set(player, "x", player->x + dx);
    rig.Set(player, "y", player->y + dy);
    rig.Set(player, "vspeed", above ? 2 : 0);
    rig.Set(player, "invincible", 0);
    rig.Set(player, "isswim", 0);
}

}  // namespace partskit
