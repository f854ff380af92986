// The dream-world bosses: the egg spitter (quenna) and the bomb thrower (vintrob). Awake in view,
// each faces the player, paces the stretch left of its start, hops and attacks on its timer. Neither
// can be stomped: a one-way top rides on its head, so a player landing there stands and is carried.
// Their own eggs and bombs thrown back take a hit point each; after a hit they flinch and are
// immune for 30 steps; the third leaves the body.
#include "bosses/BossRule.h"
#include "enemy_parts/Remains.h"
#include "ground_enemies/GroundEnemy.h"
#include "level_runtime/Parents.h"
#include "mechanisms/Riding.h"

using parents::Is;

namespace {

struct DreamBoss {
    int walk, hurt;
    double stretch;      // how far left of its start it paces
    double firstAttack;  // from waking
    double hopAlarm;     // the alarm its hops run on
};
const DreamBoss kQuenna{R::spr_quenna, R::spr_quenna_hurt, 48, 10, 1};
const DreamBoss kVintrob{R::spr_vintrob, R::spr_vintrob_hurt, 32, 60, 2};

constexpr double kActive = 2;
constexpr double kPace = 0.5, kHop = -3, kHopPeriod = 60, kFirstHop = 15;
constexpr double kSpitPeriod = 200, kThrowPeriod = 210, kThrowPose = 60, kStridePeriod = 7, kRecovery = 30;
constexpr double kPoseFrame = 2;  // vintrob's throwing frame

bool Away(CInstance* self, CInstance* other) { return kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other)); }
bool Ready(CInstance* self) { return Is(self, V::ready, 0); }

void Create(CInstance* self, CInstance* other) {
    kit::Set(self, V::hardness, parents::kHard);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::hitpoints, 3);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::mytop, kit::Create(self, other, kit::Num(self, V::x) - 8, kit::Num(self, V::y), R::obj_solidtop));
    kit::Set(self, V::ready, 0);
}

// Awake (first in view, or at the end of a recovery): walking left, attack and hop timers from the
// start. False while out of view (it looks again next step).
bool Wake(CInstance* self, CInstance* other, const DreamBoss& b) {
    if (Away(self, other)) {
        kit::Set(self, V::alarm, 1, 10);
        return false;
    }
    kit::Set(self, V::sprite_index, b.walk);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::hardness, kActive);
    kit::Set(self, V::hspeed, -kPace);
    kit::Set(self, V::alarm, b.firstAttack, 0);
    kit::Set(self, V::alarm, kFirstHop, static_cast<int>(b.hopAlarm));
    return true;
}

// Facing the player (a tie keeps the walking direction) and turned back only at the stretch's ends,
// so an egg's or a wall's reversal in between stands.
void Step(CInstance* self, CInstance* other, const DreamBoss& b) {
    kit::EventInherited(self, other);
    if (!Is(self, V::hardness, kActive)) return;
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
        const kit::Value px = kit::GetOf(R::obj_vorlo, V::x), x = kit::Get(self, V::x);
        if (kit::Gt(px, x)) kit::Set(self, V::direct, 1);
        else if (kit::Lt(px, x)) kit::Set(self, V::direct, -1);
    }
    const double x = kit::Num(self, V::x), start = kit::Num(self, V::xstart);
    if (x > start) kit::Set(self, V::hspeed, -kPace);
    else if (x < start - b.stretch) kit::Set(self, V::hspeed, kPace);
}

// The top follows the boss's final place of the step (it may be gone: then nothing), then carries
// whoever stands on it.
void EndStep(CInstance* self, CInstance* other) {
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    kit::With(self, other, kit::Get(self, V::mytop).Int(), [&] {
        kit::Set(self, V::x, x - 8);
        kit::Set(self, V::y, y);
    });
    mechanisms::Ride(self, other, mechanisms::DefaultRide());
}

// Hurt: immune and still at once, so one long overlap costs one hit point, until Alarm 10 wakes it.
void Hurt(CInstance* self, const DreamBoss& b) {
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::hardness, parents::kHard);
    kit::Set(self, V::alarm, kRecovery, 10);
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::sprite_index, b.hurt);
    kit::Set(self, V::image_speed, 0.3);
}

// The body falls upside down from the boss's feet, facing as the boss last did.
void Defeated(CInstance* self, CInstance* other, const DreamBoss& b) {
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    const double y = kit::Call(B::round, self, other, kit::Num(self, V::y) + kit::Num(self, V::sprite_height)).Real();
    remains::DeadBody(self, other, x, y, b.hurt, 0, kit::Num(self, V::direct));
}

void Gone(CInstance* self, CInstance* other) {
    kit::With(self, other, kit::Get(self, V::mytop).Int(), [&] { kit::Destroy(self, other); });
}

// Where vintrob's bomb appears, and where it holds it: behind it, as it throws over its shoulder.
double BombX(CInstance* self) { return kit::Num(self, V::x) - 8 - 8 * kit::Num(self, V::direct); }

}  // namespace

// ---- obj_quenna ----

void qvl_Object_obj_quenna_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Create(self, other);
    kit::Set(self, V::alarm, 2, 10);
}

void qvl_Object_obj_quenna_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Wake(self, other, kQuenna)) kit::Set(self, V::image_speed, 0.15);
}

// The spit, only in view; out of view the timer only runs on. A hit stops it until the boss wakes.
void qvl_Object_obj_quenna_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Away(self, other)) {
        kit::Set(self, V::alarm, kSpitPeriod, 0);
        return;
    }
    if (!Ready(self)) return;
    kit::Set(self, V::sprite_index, R::spr_quenna_shoot);
    kit::Set(self, V::image_index, 0);
    kit::Set(self, V::image_speed, 0.15);
    const int egg = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) + 6, R::obj_quenna_egg);
    kit::SetOf(egg, V::hspeed, 2 * kit::Num(self, V::direct));
    kit::Play(self, other, R::snd_spit);
    kit::Set(self, V::alarm, kSpitPeriod, 0);
}

void qvl_Object_obj_quenna_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!Ready(self)) return;
    kit::Set(self, V::vspeed, kHop);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::alarm, kHopPeriod, 1);
}

// It walks (animated) only on the ground.
void qvl_Object_obj_quenna_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kQuenna);
    if (Is(self, V::hardness, kActive) && Is(self, V::gravity, 0)) kit::Set(self, V::image_speed, 0.15);
}

void qvl_Object_obj_quenna_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    EndStep(self, other);
}

void qvl_Object_obj_quenna_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (Is(self, V::sprite_index, R::spr_quenna_shoot)) kit::Set(self, V::sprite_index, R::spr_quenna);
}

void qvl_Object_obj_quenna_Other_17(CInstance* self, CInstance*) {
    QVL_TRACE();
    Hurt(self, kQuenna);
}

void qvl_Object_obj_quenna_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Defeated(self, other, kQuenna);
}

void qvl_Object_obj_quenna_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Gone(self, other);
}

void qvl_Object_obj_quenna_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// ---- obj_vintrob ----

void qvl_Object_obj_vintrob_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Create(self, other);
    kit::Set(self, V::anim, 0);
    kit::Set(self, V::alarm, kStridePeriod, 1);
    kit::Set(self, V::alarm, 2, 10);
}

void qvl_Object_obj_vintrob_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Wake(self, other, kVintrob)) return;
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
}

// The throw, only in view: the pose for 60 steps and a bomb from behind it toward its facing side.
void qvl_Object_obj_vintrob_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Away(self, other)) {
        kit::Set(self, V::alarm, kThrowPeriod, 0);
        return;
    }
    if (!Ready(self)) return;
    kit::Set(self, V::image_index, kPoseFrame);
    const double direct = kit::Num(self, V::direct);
    const int bomb = kit::Create(self, other, BombX(self), kit::Num(self, V::y), R::obj_vintrob_thrownbomb);
    kit::SetOf(bomb, V::hspeed, direct * (kit::Call(B::random, self, other, 2.5).Real() + 2.5));
    kit::Play(self, other, R::snd_hammer);
    kit::Set(self, V::alarm, kThrowPose, 3);
    kit::Set(self, V::alarm, kThrowPeriod, 0);
}

// The stride frame, in every state.
void qvl_Object_obj_vintrob_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::anim, Is(self, V::anim, 0) ? 1 : 0);
    kit::Set(self, V::alarm, kStridePeriod, 1);
}

// A hop due during the throwing pose (or a recovery) is dropped, and with it the hopping until the
// boss wakes again.
void qvl_Object_obj_vintrob_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!Ready(self) || !Is(self, V::image_index, 0)) return;
    kit::Set(self, V::vspeed, kHop);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    kit::Set(self, V::alarm, kHopPeriod, 2);
}

void qvl_Object_obj_vintrob_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (Is(self, V::image_index, kPoseFrame)) kit::Set(self, V::image_index, 0);
}

void qvl_Object_obj_vintrob_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kVintrob);
}

void qvl_Object_obj_vintrob_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    EndStep(self, other);
}

void qvl_Object_obj_vintrob_Other_17(CInstance* self, CInstance*) {
    QVL_TRACE();
    Hurt(self, kVintrob);
}

void qvl_Object_obj_vintrob_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Defeated(self, other, kVintrob);
}

void qvl_Object_obj_vintrob_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Gone(self, other);
}

// Walking and awake it shows its stride and the bomb it is about to throw; otherwise its frame.
void qvl_Object_obj_vintrob_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::sprite_index, R::spr_vintrob) || !Is(self, V::image_index, 0) || !Is(self, V::hardness, kActive)) {
        ground::FacingDraw(self, other);
        return;
    }
    kit::Call(B::draw_sprite_ext, self, other, R::spr_vintrob, kit::Get(self, V::anim),
              kit::Call(B::round, self, other, kit::Get(self, V::x)), kit::Get(self, V::y), kit::Get(self, V::direct), 1, 0,
              0xFFFFFF, 1);
    kit::Call(B::draw_sprite, self, other, R::spr_grassbomb, 0, BombX(self), kit::Get(self, V::y));
}
