#pragma once
// The player's sprite for one action in the current power-up form: what the player's sprite scripts
// return, shared with the player's own events so that they look it up without a script call.
namespace player {

enum class Action {
    Walk, Jump, Run, RunJump, Skid, Climb, Swim, Swim2, Swim3, Hold, Carry, Duck, Goal, Warp, Shoot, Slide, Kick, Ride,
    Count
};

// The sprite for `action` in form trunc(`powerup`); 0 (the base form walking) outside the forms 1
// to 24 and where the form has no sprite of its own for the action.
int SpriteFor(Action action, double powerup);
// The same for the current global.powerup.
int SpriteFor(Action action);

}  // namespace player
