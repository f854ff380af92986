// The mole's nest: not an enemy, nothing touches it. Hidden until the player comes within 80 px
// to either side (at any height), it then shows and stirs, and 80 steps later the mole leaps out
// with a crash. A nest with standable ground just under it lets the mole out a cell lower, out
// of the ground, and goes; a raised one lets it out where it is and stays behind, empty and still.
#include "world_enemies/Breaking.h"

namespace {
constexpr double kFloorProbeX = 8, kFloorProbeY = 20;  // 4 px under the middle of its bottom edge
constexpr double kReach = 80;
constexpr int kStir = 80;
constexpr double kCell = 16;
constexpr breaking::Pieces kPieces{{{8, 45}, {0, 135}, {0, 225}, {8, 315}}};

bool GroundNest(CInstance* self) { return kit::Eq(kit::Get(self, V::sprite_index), R::spr_durglemole_dirt2); }
}  // namespace

void qvl_Object_obj_durglemole_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    if (kit::Cond(kit::Call(B::position_meeting, self, other, kit::Num(self, V::x) + kFloorProbeX,
                            kit::Num(self, V::y) + kFloorProbeY, R::obj_solidtop)))
        kit::Set(self, V::sprite_index, R::spr_durglemole_dirt2);
}

void qvl_Object_obj_durglemole_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::visible), 0) || !kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)))
        return;
    const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
    const double x = kit::Num(self, V::x);
    if (!kit::Gt(px, x - kReach) || !kit::Lt(px, x + kReach)) return;
    kit::Set(self, V::visible, 1);
    kit::Set(self, V::alarm, kStir, 0);
}

void qvl_Object_obj_durglemole_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    breaking::Burst(self, other, kPieces, R::spr_shard_m);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (GroundNest(self)) {
        kit::Create(self, other, x, y + kCell, R::obj_durglejump);
        kit::Destroy(self, other);
        return;
    }
    kit::Create(self, other, x, y, R::obj_durglejump);
    kit::Set(self, V::sprite_index, R::spr_durglemole_jump);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 1);
}
