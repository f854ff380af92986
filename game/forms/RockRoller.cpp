// The rock roll: the player, hidden and without controls, is driven forward as a boulder that can
// jump, smashes enemies and bumps blocks, until Control, a wall, another power-up or the player's
// end breaks it into four rock shards. It rides 10 px below the player's origin, its bottom at the
// player's feet.
#include "forms/Forms.h"

#include "level_runtime/Parents.h"

using namespace forms;

namespace {

constexpr double kRock = 20;
constexpr double kBelow = 10;         // the boulder's centre under the player's origin
constexpr double kRoll = 3, kTurn = 3, kJump = 3.5;
constexpr double kLastFrame = 6;
constexpr double kBreakAfter = 2;

// A wall within one pixel of the player's sides, at the boulder's height.
bool WallBeside(CInstance* self, CInstance* other) {
    const player::Box form = player::BoxOf(self);
    const double l = PlayerNum(V::bbox_left), r = PlayerNum(V::bbox_right);
    return Rect(self, other, l - 1, form.t + 4, r + 1, form.b - 1, R::obj_solid, true);
}

void Shard(CInstance* self, CInstance* other, double x, double y, double direction) {
    const int shard = kit::Create(self, other, x, y, R::obj_shard);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, shard, [&] {
        kit::Set(s, V::sprite_index, R::spr_shard_rock);
        kit::Set(s, V::direction, direction);
    });
}

}  // namespace

// Against a wall the action has no effect at all: the Destroy finds the player still in control.
void qvl_Object_obj_rockroller_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (WallBeside(self, other)) {
        kit::Destroy(self, other);
        return;
    }
    kit::Play(self, other, R::snd_magic);
    kit::Set(self, V::image_speed, 0.2);
    OnPlayer(self, other, [](CInstance* p, CInstance*) {
        kit::Set(p, V::invincible, 1);
        kit::Set(p, V::visible, 0);
        kit::Set(p, V::disablecontrols, 1);
        kit::Set(p, V::speed, 0);
    });
    kit::Set(self, V::hitpoint, 0);
    kit::Set(self, V::angle, 0);
}

// Rolled up: it stays on its last frame.
void qvl_Object_obj_rockroller_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, kLastFrame);
}

// The roll, once rolled up. A wall ends it, and the checks after still run. The roll-up's frame
// counter passes within the comparison's tolerance of the last frame a few steps before the
// animation ends, so the roll waits for the animation's end to stop the frames as well.
void qvl_Object_obj_rockroller_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::image_speed), 0) || !kit::Eq(kit::Get(self, V::image_index), kLastFrame) ||
        !HasPlayer(self, other))
        return;
    const double direct = PlayerNum(V::direct);
    OnPlayer(self, other, [&](CInstance* p, CInstance*) { kit::Set(p, V::hspeed, kRoll * direct); });
    kit::Set(self, V::angle, kit::Num(self, V::angle) - kTurn * direct);
    if (Pressed(self, other, kVkShift) && kit::Lt(PlayerNum(V::state), 2)) {
        kit::Play(self, other, R::snd_jump);
        OnPlayer(self, other, [](CInstance* p, CInstance*) {
            kit::Set(p, V::vspeed, -kJump);
            kit::Set(p, V::state, 2);
        });
    }
    if (WallBeside(self, other)) kit::Destroy(self, other);
    if (kit::Cond(kit::Call(B::position_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::bbox_top), R::obj_solid)) &&
        kit::Lt(PlayerNum(V::vspeed), 0)) {
        OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::vspeed, 0); });
        kit::Play(self, other, R::snd_bump);
    }
    if (Pressed(self, other, kVkControl)) kit::Set(self, V::alarm, kBreakAfter, 0);
}

void qvl_Object_obj_rockroller_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// It follows the player after the player has moved; another power-up or no player ends it.
void qvl_Object_obj_rockroller_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!HasPlayer(self, other) || !kit::Eq(kit::GetGlobal(V::powerup), kRock)) {
        kit::Destroy(self, other);
        return;
    }
    kit::Set(self, V::x, PlayerNum(V::x));
    kit::Set(self, V::y, PlayerNum(V::y) + kBelow);
    OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::invincible, 1); });
}

// A block at rest is bumped as from below; one still moving is left alone.
static_assert(R::obj_blockparent == 325);
void qvl_Object_obj_rockroller_Collision_325(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(other, V::ready), 0)) return;
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::kOther, [&] {
        kit::Play(s, o, R::snd_bump);
        parents::Bump(s, o);
    });
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_rockroller_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    RunOver(self, other);
}

void qvl_Object_obj_rockroller_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    const double y = kit::Call(B::round, self, other, kit::Get(self, V::y)).Real();
    DrawInPlace(self, other, kit::Num(self, V::sprite_index), kit::Num(self, V::image_index), x, y, PlayerNum(V::direct),
                kit::Num(self, V::angle), 1);
}

// The boulder breaks where the player is, and the player goes on under its own control with the
// roll's speed. A roll that never started has nothing to give back.
void qvl_Object_obj_rockroller_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    OnPlayer(self, other, [](CInstance* p, CInstance* o) {
        if (!kit::Eq(kit::Get(p, V::disablecontrols), 1)) return;
        kit::Play(p, o, R::snd_break);
        const double x = kit::Num(p, V::x), y = kit::Num(p, V::y);
        Shard(p, o, x, y, 45);
        Shard(p, o, x, y - 16, 60);
        Shard(p, o, x - 16, y - 16, 120);
        Shard(p, o, x - 16, y, 135);
        kit::Set(p, V::invincible, 0);
        kit::Set(p, V::visible, 1);
        kit::Set(p, V::disablecontrols, 0);
    });
}
