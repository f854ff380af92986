#pragma once
// What the thrown shots share. Each shot's handlers call these pieces:
//  - Burst: the shot's user event 0 (fireball, ice ball, pyre ball, super ball, hammer): the bump
//    sound, a puff of smoke 8 px left of the shot, and the shot is gone. The shuriken has its own.
//  - BallStep: the first part of the bouncing balls' Step, around the physics parent's step: a
//    wall that turned the ball bursts it, a ball far outside the view is gone without a sound, and
//    a ball on the ground is relaunched.
//  - MeltIceCoin: the rest of the fireball's and the pyre ball's Step: the first ice coin near the
//    ball's box melts (the fireball then vanishes, the pyre ball flies on).
//  - FireballHit: the collision with an enemy of the fireball, the super ball and the shuriken.
//  - ComboHit: the kill of the shots that fly on through what they kill (hammer, boomerang, pyre
//    ball): a popup one step up the shot's own combo, then the enemy's defeat.
//  - LoopStart, LoopAlarm: the boomerangs' loop on alarms 0 to 3 (the player's and the throwers'):
//    climbing, level, sinking, turned back and sinking, then level at exactly the throwing height.
// A destroyed shot is only marked: the handler that destroyed it still runs to its end.
class CInstance;

namespace projectile {

// From this hardness on, every shot passes through an enemy.
constexpr double kPassHardness = 100;

void Burst(CInstance* self, CInstance* other);
void BallStep(CInstance* self, CInstance* other);
// True when a coin was melted.
bool MeltIceCoin(CInstance* self, CInstance* other);
// `enemy` is the other instance of the collision.
void FireballHit(CInstance* self, CInstance* enemy);
// `enemy` is the other instance of the collision; the caller has chosen to kill it.
void ComboHit(CInstance* self, CInstance* enemy);
// Create of the balls: the throw's sound and the animation speed.
void BallCreate(CInstance* self, CInstance* other);
// The climb and the first alarm, from Create.
void LoopStart(CInstance* self);
// Alarm `alarm` (0 to 3) of the loop, each arming the next.
void LoopAlarm(CInstance* self, int alarm);

}  // namespace projectile
