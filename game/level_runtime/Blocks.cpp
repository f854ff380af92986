// Blocks: the block parent hops once when bumped from below and fires its child's user event 0;
// the gray block parent breaks into shards. The block bumper and the stomp wave are the hit areas
// other attacks leave where they land; each counts its own combo from 0.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kHop = 2;       // pixels per step, up and then down
constexpr int kHalfHop = 4;      // steps of each half

void Shard(CInstance* self, CInstance* other, double x, double y, double direction, int sprite) {
    const int shard = kit::Create(self, other, x, y, R::obj_shard);
    if (sprite >= 0) kit::SetOf(shard, V::sprite_index, sprite);
    kit::SetOf(shard, V::direction, direction);
}

void Smoke(CInstance* self, CInstance* other, double x, double y, double hspeed) {
    const int smoke = kit::Create(self, other, x, y, R::obj_smoke);
    kit::SetOf(smoke, V::hspeed, hspeed);
    kit::SetOf(smoke, V::depth, -6);
}

}  // namespace

void parents::Bump(CInstance* block, CInstance* other) {
    kit::Set(block, V::ready, 1);
    kit::Set(block, V::vspeed, -kHop);
    kit::Set(block, V::alarm, kHalfHop, 0);
    kit::EventUser(block, other, 0);
}

void parents::Shatter(CInstance* self, CInstance* other, int sprite) {
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    Shard(self, other, x + 8, y, 45, sprite);
    Shard(self, other, x + 8, y, 60, sprite);
    Shard(self, other, x, y, 120, sprite);
    Shard(self, other, x, y, 135, sprite);
}

// ---- The block parent ----

// The block stands in for terrain through a solid on its own spot, which never moves.
void qvl_Object_obj_blockparent_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::mysolid, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid));
}

// A player in the air under the block, rising or at the top of the jump, bumps it.
void qvl_Object_obj_blockparent_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::ready, 0)) return;
    const Box b = BoxOf(self);
    const kit::Value player = Find(self, other, b.l, b.b, b.r, b.b + 1, R::obj_vorlo, false);
    if (kit::Eq(player, kit::kNoone)) return;
    if (!kit::Eq(kit::GetOf(player.Int(), V::state), 2) || !kit::Le(kit::GetOf(player.Int(), V::vspeed), 0)) return;
    Bump(self, other);
}

void qvl_Object_obj_blockparent_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, kHalfHop, 1);
    kit::Set(self, V::vspeed, kHop);
}

void qvl_Object_obj_blockparent_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::y, kit::Get(self, V::ystart));
    kit::Set(self, V::ready, 0);
}

// A rising block carries the player touching it up with it.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_blockparent_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Lt(kit::Get(self, V::vspeed), 0)) kit::Set(other, V::vspeed, -kHop);
}

void qvl_Object_obj_blockparent_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::With(self, other, kit::Get(self, V::mysolid).Int(), [&] { kit::Destroy(self, other); });
}

// ---- Gray blocks: the break, two shards to each side ----

void qvl_Object_obj_grayblockparent_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_break);
    Shatter(self, other, R::spr_shard_g);
    kit::Destroy(self, other);
}

// ---- The block bumper: two steps long ----

void qvl_Object_obj_blockbumper_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, 2, 0);
    kit::Set(self, V::hitpoint, 0);
}

void qvl_Object_obj_blockbumper_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// A block already in a bump is left alone, so each block is bumped once.
static_assert(R::obj_blockparent == 325);
void qvl_Object_obj_blockbumper_Collision_325(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(other, V::ready, 0)) return;
    kit::Play(self, other, R::snd_bump);
    kit::With(self, other, kit::kOther, [&] { Bump(self, other); });
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_blockbumper_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Lt(kit::Get(other, V::hardness), kHard)) return;
    Combo(self, other, kit::Num(self, V::id), kit::Num(other, V::id), 1);
    UserOf(self, other, kit::kOther, 5);
}

// ---- The stomp wave of a heavy landing ----

void qvl_Object_obj_stomp_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    Smoke(self, other, x - 16, y, -1);
    Smoke(self, other, x, y, 1);
    kit::Play(self, other, R::snd_stomp2);
    kit::Set(self, V::image_speed, 0.5);
    kit::Set(self, V::hitpoint, 0);
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_stomp_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Lt(kit::Get(other, V::hardness), kHard)) return;
    Combo(self, other, kit::Num(self, V::id), kit::Num(other, V::id), 1);
    UserOf(self, other, kit::kOther, 0);
}

void qvl_Object_obj_stomp_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}
