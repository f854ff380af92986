// Short-lived effects other objects make at a point and forget: smoke puffs, the spin-kill burst,
// the stomp thump, sparkles and the swimmer's air bubbles; and the two that act on what they touch,
// the blast of a bomb and the flag sliding down the goal pole.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr int kStarSteps = 16;   // the spin burst's stars fly out this long
constexpr int kBlastSteps = 30;
constexpr double kFlagRest = 144;   // the flag's top comes to rest this far below the pole's y

void OneShot(CInstance* self, double speed) { kit::Set(self, V::image_speed, speed); }

}  // namespace

// ---- One-shot puffs: each plays its sprite once and goes. A creator may give a new smoke another
// sprite, depth or hspeed right after making it; the end comes with that sprite's last image. ----

void qvl_Object_obj_smoke_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    OneShot(self, 0.3);
}
void qvl_Object_obj_smoke_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_statuesmoke_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    OneShot(self, 0.2);
}
void qvl_Object_obj_statuesmoke_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_spinthump_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    OneShot(self, 0.3);
}
void qvl_Object_obj_spinthump_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_sparkletrail_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    OneShot(self, 0.2);
}
void qvl_Object_obj_sparkletrail_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// ---- The spin-kill burst: a puff with four stars flying out of its middle for a while. With the
// fire shoe on, the kill also throws a fireball each way. ----

void qvl_Object_obj_spinsmoke_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_spinstomp);
    OneShot(self, 0.3);
    kit::Set(self, V::starx, 0);
    kit::Set(self, V::stary, 0);
    kit::Set(self, V::starstop, 0);
    kit::Set(self, V::alarm, kStarSteps, 0);
    if (!kit::Eq(kit::GetGlobal(V::pallik), 2) || !kit::Eq(kit::GetGlobal(V::ycolor), 1)) return;
    const double x = kit::Num(self, V::x) + 8, y = kit::Num(self, V::y);
    kit::SetOf(kit::Create(self, other, x, y, R::obj_fireball), V::hspeed, 3);
    kit::SetOf(kit::Create(self, other, x, y, R::obj_fireball), V::hspeed, -3);
}

void qvl_Object_obj_spinsmoke_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::starx, kit::Num(self, V::starx) + 2);
    kit::Set(self, V::stary, kit::Num(self, V::stary) + 1);
}

void qvl_Object_obj_spinsmoke_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::starstop, 1);
}

void qvl_Object_obj_spinsmoke_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// The puff is drawn over its stars.
void qvl_Object_obj_spinsmoke_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (Is(self, V::starstop, 0)) {
        const double sx = kit::Num(self, V::starx), sy = kit::Num(self, V::stary);
        const double cx = x + 8, cy = y + 8;
        kit::Call(B::draw_sprite, self, other, R::spr_spinstar, 0, cx + sx, cy + sy);
        kit::Call(B::draw_sprite, self, other, R::spr_spinstar, 0, cx - sx, cy + sy);
        kit::Call(B::draw_sprite, self, other, R::spr_spinstar, 0, cx + sx, cy - sy);
        kit::Call(B::draw_sprite, self, other, R::spr_spinstar, 0, cx - sx, cy - sy);
    }
    kit::Call(B::draw_sprite, self, other, R::spr_smoke, kit::Get(self, V::image_index), x, y);
}

// ---- The air bubble: rises along its wavy path while it is in water and clear of solids ----

void qvl_Object_obj_bubble_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 0.8);
    kit::Call(B::path_start, self, other, R::pth_bubbles, 1, 2, 0);
}

void qvl_Object_obj_bubble_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (!kit::Cond(kit::Call(B::place_meeting, self, other, x, y, R::obj_swim)) ||
        kit::Cond(kit::Call(B::place_meeting, self, other, x, y, R::obj_solid)))
        kit::Destroy(self, other);
}

// ---- The blast of a bomb: for its whole life it bumps the blocks, kills the enemies and hurts the
// player it overlaps. Its kills count one combo of its own. ----

void qvl_Object_obj_explosion_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Play(self, other, R::snd_explode);
    kit::Set(self, V::alarm, kBlastSteps, 0);
    OneShot(self, 0.3);
    kit::Set(self, V::hitpoint, 0);
}

void qvl_Object_obj_explosion_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// The same bump a hit from below gives; a block already hopping is left alone.
static_assert(R::obj_blockparent == 325);
void qvl_Object_obj_explosion_Collision_325(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::With(self, other, kit::kOther, [&] {
        if (!Is(self, V::ready, 0)) return;
        kit::Play(self, other, R::snd_bump);
        kit::Set(self, V::ready, 1);
        kit::Set(self, V::vspeed, -2);
        kit::Set(self, V::alarm, 4, 0);
        kit::EventUser(self, other, 0);
    });
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_explosion_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Lt(kit::Get(other, V::hardness), kHard)) return;
    Combo(self, other, kit::Num(self, V::id), kit::Num(other, V::id), 1);
    UserOf(self, other, kit::kOther, 0);
}

// Whether the hit hurts is the player's business, even for the one who set the bomb off.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_explosion_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    UserOf(self, other, kit::kOther, 0);
}

// ---- The goal flag: waves on its pole and, once the pole sets it sliding, stops at the foot ----

void qvl_Object_obj_flag_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
}

static_assert(R::obj_flagpole == 5);
void qvl_Object_obj_flag_Collision_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double rest = kit::Num(other, V::y) + kFlagRest;
    if (!(kit::Num(self, V::y) > rest)) return;
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::y, rest);
}
