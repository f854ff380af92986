// The brick the player lifts out of a blue-family brick block (or a beetle throws): carried in the
// hands, then thrown along the ground at a constant speed. It kills the enemies it meets, hurts the
// player once it has come clear of it, and breaks into four shards at a wall, after 500 steps, or,
// for the red and the bomb kinds, at its first kill or hit. Its kind is its sprite.
#include "forms/Projectile.h"
#include "mechanisms/Throwables.h"

using namespace parents;

namespace {

constexpr double kSpeed = 3;
constexpr double kFaint = 0.4;
constexpr int kLife = 500, kBlinkFrom = 400, kBlinkHalf = 4;
constexpr double kHeldDepth = -4;

bool Kind(CInstance* self, int sprite) { return kit::Eq(kit::Get(self, V::sprite_index), sprite); }
// The red and the bomb bricks last one kill or one hit.
bool Brittle(CInstance* self) { return Kind(self, R::spr_redbrick_th) || Kind(self, R::spr_bombbrick_th); }

// A wall struck at `prev` px a step: the bump there (the block behind it and the enemies beside it)
// and the flash on the struck side.
void StrikeWall(CInstance* self, CInstance* other, double prev) {
    if (throwables::InView(self, other)) kit::Play(self, other, R::snd_bump);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    kit::Create(self, other, x + prev, y, R::obj_blockbumper);
    const double way = kit::Call(B::sign, self, other, prev).Real();
    kit::SetOf(kit::Create(self, other, x + prev + 8 + 8 * way, y + 8, R::obj_smoke), V::sprite_index, R::spr_shellbump);
}

}  // namespace

void qvl_Object_obj_thrownbrick_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.5);
    kit::Set(self, V::held, 0);
    kit::Set(self, V::hitpoint, 0);
    kit::Set(self, V::harmvorlo, 0);
    kit::Set(self, V::alarm, kLife, 0);
    kit::Set(self, V::alarm, kBlinkFrom, 1);
}

// Its time is up, in the hands or not.
void qvl_Object_obj_thrownbrick_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 0);
}

// The last hundred steps it blinks, faint and full by turns.
void qvl_Object_obj_thrownbrick_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, kFaint);
    kit::Set(self, V::alarm, kBlinkHalf, 2);
}

void qvl_Object_obj_thrownbrick_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 1);
    kit::Set(self, V::alarm, kBlinkHalf, 1);
}

// Taken into the hands by the block that made it.
void qvl_Object_obj_thrownbrick_Other_25(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::SetOf(R::obj_vorlo, V::holding, 2);
    kit::Set(self, V::held, 1);
    kit::Set(self, V::gravity, 0);
    kit::Set(self, V::speed, 0);
    kit::Set(self, V::depth, kHeldDepth);
}

// Let go: along the ground the way the player faces, whatever the player's own speed; out of a
// slope first.
void qvl_Object_obj_thrownbrick_Other_12(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, kSpeed * kit::GetOf(R::obj_vorlo, V::direct).Real());
    for (Box b = BoxOf(self); Rect(self, other, b.l, b.b, b.r, b.b, R::obj_slopeparent, true); b = BoxOf(self))
        kit::Set(self, V::y, kit::Num(self, V::y) - 1);
}

// Free, it keeps its speed; a wall bumps and breaks it (the green one turns back). It turns harmful
// on its first step clear of the player.
void qvl_Object_obj_thrownbrick_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::held, 0)) return;
    if (throwables::MoveTurned(self, other)) {
        StrikeWall(self, other, kit::Num(self, V::prevhspeed));
        if (!Kind(self, R::spr_greenbrick_th)) kit::EventUser(self, other, 0);
    }
    if (Is(self, V::harmvorlo, 0) &&
        !kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_vorlo)))
        kit::Set(self, V::harmvorlo, 1);
}

// Held or free, it kills what it meets; in the hands that costs the brick.
static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_thrownbrick_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!throwables::Soft(other)) return;
    projectile::ComboHit(self, other);
    if (Is(self, V::held, 1) || Brittle(self)) kit::EventUser(self, other, 0);
}

// Neither picked up again nor stood on: once harmful, it hurts.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_thrownbrick_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::harmvorlo, 1)) return;
    UserOf(self, other, kit::kOther, 0);
    if (Brittle(self)) kit::EventUser(self, other, 0);
}

// Breaks: heard only near the view, but the pieces (and the bomb's blast) come anyway.
void qvl_Object_obj_thrownbrick_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (throwables::InView(self, other)) kit::Play(self, other, R::snd_break);
    if (Kind(self, R::spr_bombbrick_th))
        kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_explosion);
    Shatter(self, other, R::spr_shard_th);
    kit::Destroy(self, other);
}
