// The block ghost: a solid block to stand on while the player looks at it, a chasing ghost while
// the player's back is turned. Each change of form shows the half-changed frame for 4 steps and
// leaves the ghost deaf to the player for 8; a player on or beside the block keeps it a block. Its
// solid is a separate obj_solid under it, made again where the ghost stops.
#include "level_runtime/Parents.h"
#include "world_enemies/Ghosts.h"

namespace {

constexpr int kHalfChange = 4;
constexpr double kGuard = 16;  // the guard reaches this far beyond the box left, right and above
constexpr double kBlock = 0, kHalf = 1, kGhost = 2;

// A change of form begins: the half-changed frame until alarm `done` 4 steps on.
void BeginChange(CInstance* self, int done) {
    ghost::CoolDown(self);
    kit::Set(self, V::alarm, kHalfChange, done);
    kit::Set(self, V::image_index, kHalf);
}

void ToBlock(CInstance* self) {
    BeginChange(self, 2);
    kit::Set(self, V::speed, 0);
}

void RemoveSolid(CInstance* self, CInstance* other) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::Get(self, V::mysolid).Int(), [&] { kit::Destroy(s, o); });
}

bool Is(CInstance* self, double frame) { return kit::Eq(kit::Get(self, V::image_index), frame); }

}  // namespace

void qvl_Object_obj_blocksprook_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ghost::Start(self, 1);
    kit::Set(self, V::movenow, 0);
    kit::Set(self, V::mysolid, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid));
}

void qvl_Object_obj_blocksprook_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    RemoveSolid(self, other);
}

void qvl_Object_obj_blocksprook_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ghost::Ready(self);
}

// A ghost now: the solid goes and it sets off at the player.
void qvl_Object_obj_blocksprook_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_index, kGhost);
    RemoveSolid(self, other);
    kit::Set(self, V::speed, 1);
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)))
        kit::Set(self, V::direction, ghost::Aim(self, other));
}

// A block again, where it stopped. A ghost that turned back while out of view or without a player
// still counts the player's back as turned, so a later look at it starts a second change to block
// form: the solid it already has goes first, so none is ever left behind.
void qvl_Object_obj_blocksprook_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_index, kBlock);
    RemoveSolid(self, other);
    kit::Set(self, V::mysolid, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid));
}

void qvl_Object_obj_blocksprook_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!ghost::Awake(self, other)) {
        if (Is(self, kGhost) && kit::Eq(kit::Get(self, V::ready), 1)) ToBlock(self);
        return;
    }
    if (Is(self, kBlock)) {
        const parents::Box b = parents::BoxOf(self);
        const kit::Value near = parents::Find(self, other, b.l - kGuard, b.t - kGuard, b.r + kGuard, b.b, R::obj_vorlo, true, true);
        if (kit::Ne(near, kit::kNoone)) return;
    }
    const kit::Value before = kit::Get(self, V::movenow);
    kit::Set(self, V::movenowprev, before);
    const bool away = ghost::BackTurned(self, other, ghost::kSmall);
    kit::Set(self, V::movenow, away ? 1 : 0);
    if (kit::Eq(before, 0) && away) BeginChange(self, 1);
    else if (kit::Eq(before, 1) && !away) ToBlock(self);
    if (away) ghost::Pursue(self, other, ghost::kSmall);
}

void qvl_Object_obj_blocksprook_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ghost::MirroredDraw(self, other, ghost::kSmall);
}
