#pragma once
// How a dream-world enemy is written. It is a child of obj_drowskenemyparent and carries a one-way
// platform on its head. The parent does the rest: its End Step puts the platform on the enemy's box
// every step, carries a player standing on it and offers the pull (obj_puller: 20 steps, 90 for a
// heavy enemy); its user event 7 puts the carried form (obj_vegenemy, showing the enemy's sprite and
// frame) in the player's hands; its Destroy takes the platform along however the enemy ends.
// - Record: parent obj_drowskenemyparent, mask spr_enemymask (spr_enemymaskbig for the 32-px kinds),
//   depth 0, visible, not solid.
// - Create replaces the parents' and runs none of them: Start (the values in Setup's order, then the
//   head platform), then whatever the kind adds. A kind that makes its platform later calls
//   HeadPlatform itself.
// - Walking, walls, gravity, bumps between enemies, the contact with the player (stomp 4: a plain
//   landing stands on the platform, a spin jump destroys, any other touch hurts) and defeat are the
//   enemy parent's. A kind that turns at ledges runs the parent's ledge turn after its step
//   (StepTurningAtLedges).
// - Draw: ground::FacingDraw, or ground::DrawExt for one drawn otherwise.
#include <optional>

#include "ground_enemies/GroundEnemy.h"

namespace dream {

// What a dream-world enemy's Create writes first, in this order.
struct Setup {
    double hardness = 0;
    double stomp = 4;
    std::optional<double> isheavy = 0.0;  // 1: pulled in 90 steps; none for an enemy nobody pulls
    double direct = -1;
    bool walks = true;                     // alarm 10 = 2: the walk start, two steps on
    double imageSpeed = 0.15;
};

// hardness, stomp, isheavy, direct, then alarm 10 where asked, then image_speed.
void Write(CInstance* self, const Setup& setup);
// The head platform, an obj_solidtop on the body's top-left corner: half thick for the 16-px kinds,
// twice as wide for the 32-px ones. Its id, also kept in mytop.
int HeadPlatform(CInstance* self, CInstance* other, bool big = false);
// Write, then the head platform.
void Start(CInstance* self, CInstance* other, const Setup& setup, bool big = false);

// The enemy parent's step, then its ledge turn.
void StepTurningAtLedges(CInstance* self, CInstance* other);

// The hoppers' rhythm is the ground hoppers' (GroundEnemy.h).
using ground::Hop;
using ground::HopStart;
using ground::StandAndFace;

}  // namespace dream
