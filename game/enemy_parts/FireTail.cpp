// The fire biter's tail: four flames, each following the one ahead of it (the first follows the
// biter) at 1 px a step, turning at most 8 degrees a step, and resting while it overlaps its leader
// or once the leader is gone. They hurt the player. The biter makes them, spends them and removes
// them; it also wakes those the view culling put to sleep, so none outlives it.
#include "enemy_parts/EnemyShot.h"
#include "ground_enemies/GroundEnemy.h"

namespace {

constexpr double kTurn = 8;  // degrees a step

// Toward the leader's centre line, 8 px right of its origin.
double AimAtLeader(CInstance* self, CInstance* other, int leader) {
    return kit::Call(B::point_direction, self, other, kit::Get(self, V::x), kit::Get(self, V::y),
                     kit::NumOf(leader, V::x) + 8, kit::GetOf(leader, V::y))
        .Real();
}

// The leader's facing. A leader that never set one (or holds something else there) faces right: a
// missing variable of another instance must not stop the game.
double LeaderFacing(int leader) {
    const kit::Value d = kit::GetOf(leader, V::direct);
    return d.IsNumber() ? d.Real() : 1;
}

}  // namespace

void qvl_Object_obj_firemawgrit_tail_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0.3);
}

// A resting flame sets off straight at its leader; a moving one swings round toward it.
void qvl_Object_obj_firemawgrit_tail_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value leader = kit::Get(self, V::parent);
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, leader)) ||
        kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), leader))) {
        kit::Set(self, V::speed, 0);
        return;
    }
    const int id = leader.Int();
    if (kit::Eq(kit::Get(self, V::speed), 0)) {
        kit::Set(self, V::speed, 1);
        kit::Set(self, V::direction, AimAtLeader(self, other, id));
    }
    kit::Set(self, V::direct, LeaderFacing(id));
    kit::CallScript(qvl_Script_turn_towards_direction, self, other, AimAtLeader(self, other, id), kTurn);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_firemawgrit_tail_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}

void qvl_Object_obj_firemawgrit_tail_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
