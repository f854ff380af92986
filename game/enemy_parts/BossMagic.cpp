// The casting bosses' shots and wobrin's ball. The circle is aimed once by its caster and sends two
// copies along the same line; the ring flies off upward and bounces off the terrain for 200 steps;
// the ball is an enemy that keeps hopping at one height drawn at its making; wobrin's ball rolls
// under its rider and carries the one-way top the rider stands on.
#include "enemy_parts/EnemyShot.h"
#include "level_runtime/Parents.h"

namespace {

constexpr int kCopyGap = 4;  // steps between a circle's copies

void Smoke(CInstance* self, CInstance* other) {
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_smoke);
    kit::Destroy(self, other);
}

void HurtPlayer(CInstance* self, CInstance* other) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::kOther, [&] { kit::EventUser(s, o, 0); });
}

// A copy of the circle from where it was made, on its line.
void CopyCircle(CInstance* self, CInstance* other) {
    const int copy = kit::Create(self, other, kit::Num(self, V::xstart), kit::Num(self, V::ystart), R::obj_magiccircle);
    kit::SetOf(copy, V::direction, kit::Get(self, V::direction));
}

}  // namespace

// ---- The magic circle ----

void qvl_Object_obj_magiccircle_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::speed, 2);
}

// The aim, once, by its caster: at the player if there is one; the copies follow in any case.
void qvl_Object_obj_magiccircle_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)))
        kit::Set(self, V::direction, kit::Call(B::point_direction, self, other, kit::Get(self, V::x), kit::Get(self, V::y),
                                               kit::GetOf(R::obj_vorlo, V::x), kit::GetOf(R::obj_vorlo, V::y)));
    kit::Set(self, V::alarm, kCopyGap, 0);
}

void qvl_Object_obj_magiccircle_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CopyCircle(self, other);
    kit::Set(self, V::alarm, kCopyGap, 1);
}

void qvl_Object_obj_magiccircle_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CopyCircle(self, other);
}

void qvl_Object_obj_magiccircle_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Destroy(self, other);
}

// It stops on its last frame after one pass.
void qvl_Object_obj_magiccircle_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 2);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_magiccircle_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    HurtPlayer(self, other);
}

// ---- The magic ring: its caster gives it hspeed ----

void qvl_Object_obj_magicring_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::vspeed, -2);
    kit::Set(self, V::alarm, 200, 0);
}

void qvl_Object_obj_magicring_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Smoke(self, other);
}

// It bounces about the terrain like the super ball, until its time is up or it is off view.
void qvl_Object_obj_magicring_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    parents::BounceOffTerrain(self, other);
    enemyshot::EndOutsideView(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_magicring_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    HurtPlayer(self, other);
}

// ---- The magic ball: an enemy, hard, stomped only for the bounce; its caster gives it hspeed ----

void qvl_Object_obj_magicball_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 99);
    kit::Set(self, V::stomp, 5);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0.3);
    const kit::Value hop = kit::Call(B::random_range, self, other, -7, -4);
    kit::Set(self, V::hopamount, hop);
    kit::Set(self, V::vspeed, hop);
    kit::Set(self, V::alarm, 750, 0);
}

void qvl_Object_obj_magicball_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Smoke(self, other);
}

// Landed, it hops again in the same step, always as high.
void qvl_Object_obj_magicball_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (kit::Eq(kit::Get(self, V::gravity), 0)) kit::Set(self, V::vspeed, kit::Get(self, V::hopamount));
}

void qvl_Object_obj_magicball_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_stomp);
}

// ---- Wobrin's ball: its rider sets `follow` ----

void qvl_Object_obj_wobrinball_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::mytop, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solidtop));
}

void qvl_Object_obj_wobrinball_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::Get(self, V::mytop).Int(), [&] { kit::Destroy(s, o); });
}

// Under its rider, 6 px behind while the rider is awake; rolling as the rider moves. Without a
// rider it stays where it is. Its top follows it, on a whole row.
void qvl_Object_obj_wobrinball_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value follow = kit::Get(self, V::follow);
    if (follow.IsNumber() && kit::Cond(kit::Call(B::instance_exists, self, other, follow))) {
        const int rider = follow.Int();
        const double x = kit::NumOf(rider, V::x) - 8;
        const bool awake = kit::Eq(kit::GetOf(rider, V::ready), 0);
        kit::Set(self, V::x, awake ? x - 6 * kit::NumOf(rider, V::direct) : x);
        kit::Set(self, V::image_speed, kit::NumOf(rider, V::hspeed) / 6);
    }
    const int top = kit::Get(self, V::mytop).Int();
    kit::SetOf(top, V::x, kit::Get(self, V::x));
    kit::SetOf(top, V::y, kit::Call(B::round, self, other, kit::Get(self, V::y)));
}
