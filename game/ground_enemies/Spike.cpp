// The spike: a walker that now and then stops, lifts a spiked ball over its head and throws it
// the way it walked. It throws only while standing and with the player more than two cells away
// sideways, else it tries again every step. The walk, walls, contact and defeat are the parent's.
#include "ground_enemies/GroundEnemy.h"

namespace {

constexpr int kFirstTry = 100, kNextTry = 200;
constexpr int kPose = 52;          // steps standing in the throw pose
constexpr double kReach = 32;      // a player this near (or nearer) sideways holds the throw back
constexpr double kWalkImage = 0.15, kPoseImage = 0.05;

bool MayThrow(CInstance* self, CInstance* other) {
    if (!kit::Eq(kit::Get(self, V::gravity), 0)) return false;
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return false;
    const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
    const double x = kit::Num(self, V::x);
    return kit::Lt(px, x - kReach) || kit::Gt(px, x + kReach);
}

}  // namespace

void qvl_Object_obj_spike_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ground::WalkerStart(self);
    kit::Set(self, V::image_speed, kWalkImage);
    kit::Set(self, V::alarm, kFirstTry, 0);
}

// The ball starts on the box's top-left corner; it keeps the facing the spike walked with.
void qvl_Object_obj_spike_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!MayThrow(self, other)) {
        kit::Set(self, V::alarm, 1, 0);
        return;
    }
    kit::Set(self, V::sprite_index, R::spr_spike_throw);
    kit::Set(self, V::image_index, 0);
    kit::Set(self, V::image_speed, kPoseImage);
    kit::Set(self, V::hspeed, 0);
    const kit::Value x = kit::Call(B::round, self, other, kit::Num(self, V::x) - 8);
    const int ball = kit::Create(self, other, x.Real(), kit::Num(self, V::y), R::obj_spikeball);
    kit::SetOf(ball, V::dir, kit::Get(self, V::direct));
    kit::Set(self, V::alarm, kPose, 1);
}

// Walks on the way it faced, not toward the player.
void qvl_Object_obj_spike_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, kit::Num(self, V::direct) / 2);
    kit::Set(self, V::alarm, kNextTry, 0);
    kit::Set(self, V::sprite_index, R::spr_spike);
    kit::Set(self, V::image_speed, kWalkImage);
}

// The pose holds its last frame (the walk resumes before it gets there).
void qvl_Object_obj_spike_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::sprite_index), R::spr_spike_throw)) return;
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 2);
}

void qvl_Object_obj_spike_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
