// The player's sprite scripts: one sprite per action and power-up form, named after the form and
// the action. A form without a sprite of its own for an action gets 0, which is the base form
// walking.
#include "kit/Kit.h"
#include "player/Player_Sprites.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

// Every row of kSprites is this wide, and SpriteFor accepts power-ups only from 1 up to this
// count. A row written with fewer entries compiles and fills its tail with 0, and a row with more
// fails to compile. So adding a form means adding one entry to each row in the same column.
constexpr int kForms = 24;
using Row = int[kForms];

// The sprites of each action, in the order of player::Action; each row lists the 24 forms in
// power-up order.
constexpr Row kSprites[static_cast<int>(player::Action::Count)] = {
    // Walk
    {R::spr_vorlo_big_walk, R::spr_vorlo_fire_walk, R::spr_vorlo_hammer_walk, R::spr_vorlo_leaf_walk,
     R::spr_vorlo_brakka_walk, R::spr_vorlo_frog_walk, R::spr_vorlo_bomb_walk, R::spr_vorlo_ice_walk,
     R::spr_vorlo_super_walk, R::spr_vorlo_carrot_walk, R::spr_vorlo_ninja_walk, R::spr_vorlo_bee_walk,
     R::spr_vorlo_shell_walk, R::spr_vorlo_penguin_walk, R::spr_vorlo_propeller_walk, R::spr_vorlo_boomerang_walk,
     R::spr_vorlo_walljump_walk, R::spr_vorlo_squirrel_walk, R::spr_vorlo_cloud_walk, R::spr_vorlo_rock_walk,
     R::spr_vorlo_pyre_walk, R::spr_vorlo_flintak_walk, R::spr_vorlo_karate_walk, R::spr_vorlo_crown_walk},
    // Jump
    {R::spr_vorlo_big_jump, R::spr_vorlo_fire_jump, R::spr_vorlo_hammer_jump, R::spr_vorlo_leaf_jump,
     R::spr_vorlo_brakka_jump, R::spr_vorlo_frog_jump, R::spr_vorlo_bomb_jump, R::spr_vorlo_ice_jump,
     R::spr_vorlo_super_jump, R::spr_vorlo_carrot_jump, R::spr_vorlo_ninja_jump, R::spr_vorlo_bee_jump,
     R::spr_vorlo_shell_jump, R::spr_vorlo_penguin_jump, R::spr_vorlo_propeller_jump, R::spr_vorlo_boomerang_jump,
     R::spr_vorlo_walljump_jump, R::spr_vorlo_squirrel_jump, R::spr_vorlo_cloud_jump, R::spr_vorlo_rock_jump,
     R::spr_vorlo_pyre_jump, R::spr_vorlo_flintak_jump, R::spr_vorlo_karate_jump, R::spr_vorlo_crown_jump},
    // Run: the frog walks
    {R::spr_vorlo_big_run, R::spr_vorlo_fire_run, R::spr_vorlo_hammer_run, R::spr_vorlo_leaf_run,
     R::spr_vorlo_brakka_run, R::spr_vorlo_frog_walk, R::spr_vorlo_bomb_run, R::spr_vorlo_ice_run,
     R::spr_vorlo_super_run, R::spr_vorlo_carrot_run, R::spr_vorlo_ninja_run, R::spr_vorlo_bee_run,
     R::spr_vorlo_shell_run, R::spr_vorlo_penguin_run, R::spr_vorlo_propeller_run, R::spr_vorlo_boomerang_run,
     R::spr_vorlo_walljump_run, R::spr_vorlo_squirrel_run, R::spr_vorlo_cloud_run, R::spr_vorlo_rock_run,
     R::spr_vorlo_pyre_run, R::spr_vorlo_flintak_run, R::spr_vorlo_karate_run, R::spr_vorlo_crown_run},
    // RunJump: the frog jumps
    {R::spr_vorlo_big_runjump, R::spr_vorlo_fire_runjump, R::spr_vorlo_hammer_runjump, R::spr_vorlo_leaf_runjump,
     R::spr_vorlo_brakka_runjump, R::spr_vorlo_frog_jump, R::spr_vorlo_bomb_runjump, R::spr_vorlo_ice_runjump,
     R::spr_vorlo_super_runjump, R::spr_vorlo_carrot_runjump, R::spr_vorlo_ninja_runjump, R::spr_vorlo_bee_runjump,
     R::spr_vorlo_shell_runjump, R::spr_vorlo_penguin_runjump, R::spr_vorlo_propeller_runjump,
     R::spr_vorlo_boomerang_runjump, R::spr_vorlo_walljump_runjump, R::spr_vorlo_squirrel_runjump,
     R::spr_vorlo_cloud_runjump, R::spr_vorlo_rock_runjump, R::spr_vorlo_pyre_runjump, R::spr_vorlo_flintak_runjump,
     R::spr_vorlo_karate_runjump, R::spr_vorlo_crown_runjump},
    // Skid: the frog walks
    {R::spr_vorlo_big_skid, R::spr_vorlo_fire_skid, R::spr_vorlo_hammer_skid, R::spr_vorlo_leaf_skid,
     R::spr_vorlo_brakka_skid, R::spr_vorlo_frog_walk, R::spr_vorlo_bomb_skid, R::spr_vorlo_ice_skid,
     R::spr_vorlo_super_skid, R::spr_vorlo_carrot_skid, R::spr_vorlo_ninja_skid, R::spr_vorlo_bee_skid,
     R::spr_vorlo_shell_skid, R::spr_vorlo_penguin_skid, R::spr_vorlo_propeller_skid, R::spr_vorlo_boomerang_skid,
     R::spr_vorlo_walljump_skid, R::spr_vorlo_squirrel_skid, R::spr_vorlo_cloud_skid, R::spr_vorlo_rock_skid,
     R::spr_vorlo_pyre_skid, R::spr_vorlo_flintak_skid, R::spr_vorlo_karate_skid, R::spr_vorlo_crown_skid},
    // Climb
    {R::spr_vorlo_big_climb, R::spr_vorlo_fire_climb, R::spr_vorlo_hammer_climb, R::spr_vorlo_leaf_climb,
     R::spr_vorlo_brakka_climb, R::spr_vorlo_frog_climb, R::spr_vorlo_bomb_climb, R::spr_vorlo_ice_climb,
     R::spr_vorlo_super_climb, R::spr_vorlo_carrot_climb, R::spr_vorlo_ninja_climb, R::spr_vorlo_bee_climb,
     R::spr_vorlo_shell_climb, R::spr_vorlo_penguin_climb, R::spr_vorlo_propeller_climb,
     R::spr_vorlo_boomerang_climb, R::spr_vorlo_walljump_climb, R::spr_vorlo_squirrel_climb,
     R::spr_vorlo_cloud_climb, R::spr_vorlo_rock_climb, R::spr_vorlo_pyre_climb, R::spr_vorlo_flintak_climb,
     R::spr_vorlo_karate_climb, R::spr_vorlo_crown_climb},
    // Swim
    {R::spr_vorlo_big_swim, R::spr_vorlo_fire_swim, R::spr_vorlo_hammer_swim, R::spr_vorlo_leaf_swim,
     R::spr_vorlo_brakka_swim, R::spr_vorlo_frog_swim, R::spr_vorlo_bomb_swim, R::spr_vorlo_ice_swim,
     R::spr_vorlo_super_swim, R::spr_vorlo_carrot_swim, R::spr_vorlo_ninja_swim, R::spr_vorlo_bee_swim,
     R::spr_vorlo_shell_swim, R::spr_vorlo_penguin_swim, R::spr_vorlo_propeller_swim, R::spr_vorlo_boomerang_swim,
     R::spr_vorlo_walljump_swim, R::spr_vorlo_squirrel_swim, R::spr_vorlo_cloud_swim, R::spr_vorlo_rock_swim,
     R::spr_vorlo_pyre_swim, R::spr_vorlo_flintak_swim, R::spr_vorlo_karate_swim, R::spr_vorlo_crown_swim},
    // Swim2: only the two paddling forms swim up and down
    {0, 0, 0, 0, 0, R::spr_vorlo_frog_swim2, 0, 0, 0, 0, 0, 0, 0, R::spr_vorlo_penguin_swim2, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0},
    // Swim3: the same two forms
    {0, 0, 0, 0, 0, R::spr_vorlo_frog_swim3, 0, 0, 0, 0, 0, 0, 0, R::spr_vorlo_penguin_swim3, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0},
    // Hold
    {R::spr_vorlo_big_hold, R::spr_vorlo_fire_hold, R::spr_vorlo_hammer_hold, R::spr_vorlo_leaf_hold,
     R::spr_vorlo_brakka_hold, R::spr_vorlo_frog_hold, R::spr_vorlo_bomb_hold, R::spr_vorlo_ice_hold,
     R::spr_vorlo_super_hold, R::spr_vorlo_carrot_hold, R::spr_vorlo_ninja_hold, R::spr_vorlo_bee_hold,
     R::spr_vorlo_shell_hold, R::spr_vorlo_penguin_hold, R::spr_vorlo_propeller_hold, R::spr_vorlo_boomerang_hold,
     R::spr_vorlo_walljump_hold, R::spr_vorlo_squirrel_hold, R::spr_vorlo_cloud_hold, R::spr_vorlo_rock_hold,
     R::spr_vorlo_pyre_hold, R::spr_vorlo_flintak_hold, R::spr_vorlo_karate_hold, R::spr_vorlo_crown_hold},
    // Carry
    {R::spr_vorlo_big_carry, R::spr_vorlo_fire_carry, R::spr_vorlo_hammer_carry, R::spr_vorlo_leaf_carry,
     R::spr_vorlo_brakka_carry, R::spr_vorlo_frog_carry, R::spr_vorlo_bomb_carry, R::spr_vorlo_ice_carry,
     R::spr_vorlo_super_carry, R::spr_vorlo_carrot_carry, R::spr_vorlo_ninja_carry, R::spr_vorlo_bee_carry,
     R::spr_vorlo_shell_carry, R::spr_vorlo_penguin_carry, R::spr_vorlo_propeller_carry,
     R::spr_vorlo_boomerang_carry, R::spr_vorlo_walljump_carry, R::spr_vorlo_squirrel_carry,
     R::spr_vorlo_cloud_carry, R::spr_vorlo_rock_carry, R::spr_vorlo_pyre_carry, R::spr_vorlo_flintak_carry,
     R::spr_vorlo_karate_carry, R::spr_vorlo_crown_carry},
    // Duck: the frog never ducks
    {R::spr_vorlo_big_duck, R::spr_vorlo_fire_duck, R::spr_vorlo_hammer_duck, R::spr_vorlo_leaf_duck,
     R::spr_vorlo_brakka_duck, 0, R::spr_vorlo_bomb_duck, R::spr_vorlo_ice_duck, R::spr_vorlo_super_duck,
     R::spr_vorlo_carrot_duck, R::spr_vorlo_ninja_duck, R::spr_vorlo_bee_duck, R::spr_vorlo_shell_duck,
     R::spr_vorlo_penguin_duck, R::spr_vorlo_propeller_duck, R::spr_vorlo_boomerang_duck, R::spr_vorlo_walljump_duck,
     R::spr_vorlo_squirrel_duck, R::spr_vorlo_cloud_duck, R::spr_vorlo_rock_duck, R::spr_vorlo_pyre_duck,
     R::spr_vorlo_flintak_duck, R::spr_vorlo_karate_duck, R::spr_vorlo_crown_duck},
    // Goal
    {R::spr_vorlo_big_goal, R::spr_vorlo_fire_goal, R::spr_vorlo_hammer_goal, R::spr_vorlo_leaf_goal,
     R::spr_vorlo_brakka_goal, R::spr_vorlo_frog_goal, R::spr_vorlo_bomb_goal, R::spr_vorlo_ice_goal,
     R::spr_vorlo_super_goal, R::spr_vorlo_carrot_goal, R::spr_vorlo_ninja_goal, R::spr_vorlo_bee_goal,
     R::spr_vorlo_shell_goal, R::spr_vorlo_penguin_goal, R::spr_vorlo_propeller_goal, R::spr_vorlo_boomerang_goal,
     R::spr_vorlo_walljump_goal, R::spr_vorlo_squirrel_goal, R::spr_vorlo_cloud_goal, R::spr_vorlo_rock_goal,
     R::spr_vorlo_pyre_goal, R::spr_vorlo_flintak_goal, R::spr_vorlo_karate_goal, R::spr_vorlo_crown_goal},
    // Warp
    {R::spr_vorlo_big_warp, R::spr_vorlo_fire_warp, R::spr_vorlo_hammer_warp, R::spr_vorlo_leaf_warp,
     R::spr_vorlo_brakka_warp, R::spr_vorlo_frog_warp, R::spr_vorlo_bomb_warp, R::spr_vorlo_ice_warp,
     R::spr_vorlo_super_warp, R::spr_vorlo_carrot_warp, R::spr_vorlo_ninja_warp, R::spr_vorlo_bee_warp,
     R::spr_vorlo_shell_warp, R::spr_vorlo_penguin_warp, R::spr_vorlo_propeller_warp, R::spr_vorlo_boomerang_warp,
     R::spr_vorlo_walljump_warp, R::spr_vorlo_squirrel_warp, R::spr_vorlo_cloud_warp, R::spr_vorlo_rock_warp,
     R::spr_vorlo_pyre_warp, R::spr_vorlo_flintak_warp, R::spr_vorlo_karate_warp, R::spr_vorlo_crown_warp},
    // Shoot: only the forms that throw something have a throwing pose
    {0, R::spr_vorlo_fire_shoot, R::spr_vorlo_hammer_shoot, 0, 0, 0, R::spr_vorlo_bomb_shoot, R::spr_vorlo_ice_shoot,
     R::spr_vorlo_super_shoot, 0, R::spr_vorlo_ninja_shoot, 0, 0, R::spr_vorlo_penguin_shoot, 0,
     R::spr_vorlo_boomerang_shoot, 0, 0, 0, 0, R::spr_vorlo_pyre_shoot, 0, 0, 0},
    // Slide
    {R::spr_vorlo_big_slide, R::spr_vorlo_fire_slide, R::spr_vorlo_hammer_slide, R::spr_vorlo_leaf_slide,
     R::spr_vorlo_brakka_slide, R::spr_vorlo_frog_slide, R::spr_vorlo_bomb_slide, R::spr_vorlo_ice_slide,
     R::spr_vorlo_super_slide, R::spr_vorlo_carrot_slide, R::spr_vorlo_ninja_slide, R::spr_vorlo_bee_slide,
     R::spr_vorlo_shell_slide, R::spr_vorlo_penguin_slide, R::spr_vorlo_propeller_slide,
     R::spr_vorlo_boomerang_slide, R::spr_vorlo_walljump_slide, R::spr_vorlo_squirrel_slide,
     R::spr_vorlo_cloud_slide, R::spr_vorlo_rock_slide, R::spr_vorlo_pyre_slide, R::spr_vorlo_flintak_slide,
     R::spr_vorlo_karate_slide, R::spr_vorlo_crown_slide},
    // Kick
    {R::spr_vorlo_big_kick, R::spr_vorlo_fire_kick, R::spr_vorlo_hammer_kick, R::spr_vorlo_leaf_kick,
     R::spr_vorlo_brakka_kick, R::spr_vorlo_frog_kick, R::spr_vorlo_bomb_kick, R::spr_vorlo_ice_kick,
     R::spr_vorlo_super_kick, R::spr_vorlo_carrot_kick, R::spr_vorlo_ninja_kick, R::spr_vorlo_bee_kick,
     R::spr_vorlo_shell_kick, R::spr_vorlo_penguin_kick, R::spr_vorlo_propeller_kick, R::spr_vorlo_boomerang_kick,
     R::spr_vorlo_walljump_kick, R::spr_vorlo_squirrel_kick, R::spr_vorlo_cloud_kick, R::spr_vorlo_rock_kick,
     R::spr_vorlo_pyre_kick, R::spr_vorlo_flintak_kick, R::spr_vorlo_karate_kick, R::spr_vorlo_crown_kick},
    // Ride
    {R::spr_vorlo_big_ride, R::spr_vorlo_fire_ride, R::spr_vorlo_hammer_ride, R::spr_vorlo_leaf_ride,
     R::spr_vorlo_brakka_ride, R::spr_vorlo_frog_ride, R::spr_vorlo_bomb_ride, R::spr_vorlo_ice_ride,
     R::spr_vorlo_super_ride, R::spr_vorlo_carrot_ride, R::spr_vorlo_ninja_ride, R::spr_vorlo_bee_ride,
     R::spr_vorlo_shell_ride, R::spr_vorlo_penguin_ride, R::spr_vorlo_propeller_ride, R::spr_vorlo_boomerang_ride,
     R::spr_vorlo_walljump_ride, R::spr_vorlo_squirrel_ride, R::spr_vorlo_cloud_ride, R::spr_vorlo_rock_ride,
     R::spr_vorlo_pyre_ride, R::spr_vorlo_flintak_ride, R::spr_vorlo_karate_ride, R::spr_vorlo_crown_ride},
};

// Shared body of every script below. It ignores the calling instance and the arguments, looks up
// the sprite for the current global power-up, and stores that number in `result` through
// kit::Return. The sprite a script gives therefore depends only on the action it passes and on the
// global `powerup`.
RValue& Script(RValue& result, player::Action action) {
    // The one-argument SpriteFor reads the global power-up at each call, so two calls around a
    // change of form can return different sprites.
    return kit::Return(result, kit::Value(player::SpriteFor(action)));
}

}  // namespace

namespace player {

// Maps a power-up number to a column of the action's row: form n reads column n − 1. For example,
// powerup 6 gives form 6 and column 5, the frog column. Action::Run then yields
// spr_vorlo_frog_walk, and Action::Duck yields 0.
int SpriteFor(Action action, double powerup) {
    // The range test below applies to this converted integer, not to the raw double.
    const int form = kit::ToInt(powerup);
    // Zero, negative numbers and anything above 24 all fall out here. No row is read, and every
    // action gives 0.
    if (form < 1 || form > kForms) return 0;
    // Rows are indexed by the enum's value. This is correct only while player::Action lists its
    // actions in the same order as the rows of kSprites. If Action::Count is larger than the
    // number of rows written, the extra rows are all zeros rather than a compile error.
    return kSprites[static_cast<int>(action)][form - 1];
}

// Reads the global power-up fresh on every call. A caller that stores the result, as the jump into
// a section does once at creation, keeps the old form's sprite until it calls again.
int SpriteFor(Action action) { return SpriteFor(action, kit::GetGlobal(V::powerup).Real()); }

}  // namespace player

using player::Action;

// Used by the pipe ride while it moves sideways holding nothing. With the global power-up at 1 it
// returns spr_vorlo_big_walk.
RValue& qvl_Script_scr_vorlowalk(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Walk);
}
// Gives the pose the jump into a section starts with, before a held item swaps it for the carry or
// hold pose.
RValue& qvl_Script_scr_vorlojump(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Jump);
}
// The frog column repeats its walk sprite in this row, so a frog running and a frog walking look
// the same.
RValue& qvl_Script_scr_vorlorun(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Run);
}
// The diagonal cannon's flight uses this pose when nothing is held; holding switches it to the
// hold pose instead.
RValue& qvl_Script_scr_vorlorunjump(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::RunJump);
}
// The frog gets its walk sprite here too, as in the run row.
RValue& qvl_Script_scr_vorloskid(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Skid);
}
// The vine entry draws with this pose while the vine grows and the figure climbs. The player that
// replaces it afterwards is set to the climbing state rather than given this sprite.
RValue& qvl_Script_scr_vorloclimb(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Climb);
}
// Every form has a swim sprite of its own in this row.
RValue& qvl_Script_scr_vorloswim(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Swim);
}
// Only columns 5 and 13 (frog and penguin) are non-zero. For the other 22 forms this returns 0
// even though the form exists.
RValue& qvl_Script_scr_vorloswim2(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Swim2);
}
// Same two columns as Swim2; the other forms again get 0.
RValue& qvl_Script_scr_vorloswim3(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Swim3);
}
// The pipe ride uses this pose while walking out holding something. That is the case where the
// ride also flips `direct`, so the figure faces away from its motion.
RValue& qvl_Script_scr_vorlohold(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Hold);
}
// The jump into a section uses this pose when the global `shallihold` is 1; a value of 2 picks the
// hold pose instead.
RValue& qvl_Script_scr_vorlocarry(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Carry);
}
// Column 5 is 0 in this row, so a frog asking to duck gets sprite 0 rather than a duck pose.
RValue& qvl_Script_scr_vorloduck(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Duck);
}
// The row is full, so every form from 1 to 24 gets its own goal sprite.
RValue& qvl_Script_scr_vorlogoal(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Goal);
}
// Both the pipe ride and the door walker take this pose. The ride sets it again each step while it
// has no sideways speed, and after a warp cannon fires.
RValue& qvl_Script_scr_vorlowarp(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Warp);
}
// Fourteen of the 24 columns here are 0. A caller that wants a throwing pose for those forms
// receives 0 and has to handle that itself.
RValue& qvl_Script_scr_vorloshoot(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Shoot);
}
// Every column is filled, so any valid form slides with its own sprite.
RValue& qvl_Script_scr_vorloslide(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Slide);
}
// Every column is filled, so any valid form kicks with its own sprite.
RValue& qvl_Script_scr_vorlokick(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Kick);
}
// Last row of kSprites and last script. A new action needs a row added at the matching position in
// player::Action's order, as well as a script like these.
RValue& qvl_Script_scr_vorloride(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Ride);
}
