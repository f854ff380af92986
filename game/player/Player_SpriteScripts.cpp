// The player's sprite scripts: one sprite per action and power-up form, by the naming scheme
// spr_vorlo_<form>_<action>. A form without a sprite of its own for an action gets 0, which is the
// base form walking.
#include "kit/Kit.h"
#include "player/Player_Sprites.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kForms = 24;
using Row = int[kForms];

// Every form's sprite for action `a` in power-up order; the frog suit (6) lacks some actions and
// names its stand-in.
#define QVL_FORMS(a, frog)                                                                                          \
    {R::spr_vorlo_big_##a,      R::spr_vorlo_fire_##a,     R::spr_vorlo_hammer_##a,   R::spr_vorlo_leaf_##a,      \
     R::spr_vorlo_brakka_##a,   frog,                      R::spr_vorlo_bomb_##a,     R::spr_vorlo_ice_##a,       \
     R::spr_vorlo_super_##a,    R::spr_vorlo_carrot_##a,   R::spr_vorlo_ninja_##a,    R::spr_vorlo_bee_##a,       \
     R::spr_vorlo_shell_##a,    R::spr_vorlo_penguin_##a,  R::spr_vorlo_propeller_##a, R::spr_vorlo_boomerang_##a, \
     R::spr_vorlo_walljump_##a, R::spr_vorlo_squirrel_##a, R::spr_vorlo_cloud_##a,    R::spr_vorlo_rock_##a,      \
     R::spr_vorlo_pyre_##a,     R::spr_vorlo_flintak_##a,  R::spr_vorlo_karate_##a,   R::spr_vorlo_crown_##a}

// Rows in the order of player::Action.
constexpr Row kSprites[static_cast<int>(player::Action::Count)] = {
    QVL_FORMS(walk, R::spr_vorlo_frog_walk),
    QVL_FORMS(jump, R::spr_vorlo_frog_jump),
    QVL_FORMS(run, R::spr_vorlo_frog_walk),
    QVL_FORMS(runjump, R::spr_vorlo_frog_jump),
    QVL_FORMS(skid, R::spr_vorlo_frog_walk),
    QVL_FORMS(climb, R::spr_vorlo_frog_climb),
    QVL_FORMS(swim, R::spr_vorlo_frog_swim),
    // Only the two paddling forms swim up and down.
    {0, 0, 0, 0, 0, R::spr_vorlo_frog_swim2, 0, 0, 0, 0, 0, 0, 0, R::spr_vorlo_penguin_swim2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, R::spr_vorlo_frog_swim3, 0, 0, 0, 0, 0, 0, 0, R::spr_vorlo_penguin_swim3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    QVL_FORMS(hold, R::spr_vorlo_frog_hold),
    QVL_FORMS(carry, R::spr_vorlo_frog_carry),
    QVL_FORMS(duck, 0),
    QVL_FORMS(goal, R::spr_vorlo_frog_goal),
    QVL_FORMS(warp, R::spr_vorlo_frog_warp),
    // Only the forms that throw something have a throwing pose.
    {0, R::spr_vorlo_fire_shoot, R::spr_vorlo_hammer_shoot, 0, 0, 0, R::spr_vorlo_bomb_shoot, R::spr_vorlo_ice_shoot,
     R::spr_vorlo_super_shoot, 0, R::spr_vorlo_ninja_shoot, 0, 0, R::spr_vorlo_penguin_shoot, 0,
     R::spr_vorlo_boomerang_shoot, 0, 0, 0, 0, R::spr_vorlo_pyre_shoot, 0, 0, 0},
    QVL_FORMS(slide, R::spr_vorlo_frog_slide),
    QVL_FORMS(kick, R::spr_vorlo_frog_kick),
    QVL_FORMS(ride, R::spr_vorlo_frog_ride),
};

#undef QVL_FORMS

RValue& Script(RValue& result, player::Action action) {
    return kit::Return(result, kit::Value(player::SpriteFor(action)));
}

}  // namespace

namespace player {

int SpriteFor(Action action, double powerup) {
    const int form = kit::ToInt(powerup);
    if (form < 1 || form > kForms) return 0;
    return kSprites[static_cast<int>(action)][form - 1];
}

int SpriteFor(Action action) { return SpriteFor(action, kit::GetGlobal(V::powerup).Real()); }

}  // namespace player

using player::Action;

RValue& qvl_Script_scr_vorlowalk(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Walk);
}
RValue& qvl_Script_scr_vorlojump(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Jump);
}
RValue& qvl_Script_scr_vorlorun(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Run);
}
RValue& qvl_Script_scr_vorlorunjump(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::RunJump);
}
RValue& qvl_Script_scr_vorloskid(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Skid);
}
RValue& qvl_Script_scr_vorloclimb(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Climb);
}
RValue& qvl_Script_scr_vorloswim(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Swim);
}
RValue& qvl_Script_scr_vorloswim2(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Swim2);
}
RValue& qvl_Script_scr_vorloswim3(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Swim3);
}
RValue& qvl_Script_scr_vorlohold(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Hold);
}
RValue& qvl_Script_scr_vorlocarry(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Carry);
}
RValue& qvl_Script_scr_vorloduck(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Duck);
}
RValue& qvl_Script_scr_vorlogoal(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Goal);
}
RValue& qvl_Script_scr_vorlowarp(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Warp);
}
RValue& qvl_Script_scr_vorloshoot(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Shoot);
}
RValue& qvl_Script_scr_vorloslide(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Slide);
}
RValue& qvl_Script_scr_vorlokick(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Kick);
}
RValue& qvl_Script_scr_vorloride(CInstance*, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    return Script(result, Action::Ride);
}
