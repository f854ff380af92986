// The coin chain: a coin head that crawls out of its block and on, a cell every 16 steps, leaving
// coins behind it (bricks while the P-switch is on). The arrow keys choose its turn at the next
// cell; it ends at a blocked cell, on a slope, outside the room, or after 32 cells' time.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr int kCellTime = 16;
constexpr int kLifetime = 513;
constexpr double kCell = 16;
constexpr int kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40;

bool Pressed(CInstance* self, CInstance* other, int vk) {
    return kit::Cond(kit::Call(B::keyboard_check_pressed, self, other, vk));
}

// The trail piece of the cell: a brick always, a coin only where none is yet, each turning in step
// with the head.
void LayTrail(CInstance* self, CInstance* other, double x, double y) {
    const kit::Value frame = kit::Get(self, V::image_index);
    if (kit::Eq(kit::Get(self, V::sprite_index), R::spr_brick)) {
        kit::SetOf(kit::Create(self, other, x, y, R::obj_brick), V::image_index, frame);
    } else if (!kit::Cond(kit::Call(B::position_meeting, self, other, x + kCell / 2, y + kCell / 2, R::obj_coin))) {
        kit::SetOf(kit::Create(self, other, x, y, R::obj_coin), V::image_index, frame);
    }
}

// Whether the next cell in the head's direction is closed: downwards top-solids close it too.
bool Blocked(CInstance* self, CInstance* other, double x, double y) {
    const kit::Value d = kit::Get(self, V::direction);
    double px = 0, py = 0;
    int wall = R::obj_solid;
    if (kit::Eq(d, 0)) {
        px = x + kCell * 1.5, py = y + kCell / 2;
    } else if (kit::Eq(d, 90)) {
        px = x + kCell / 2, py = y - kCell / 2;
    } else if (kit::Eq(d, 180)) {
        px = x - kCell / 2, py = y + kCell / 2;
    } else if (kit::Eq(d, 270)) {
        px = x + kCell / 2, py = y + kCell * 1.5;
        wall = R::obj_solidtop;
    } else {
        return false;
    }
    return kit::Cond(kit::Call(B::position_meeting, self, other, px, py, wall));
}

}  // namespace

void qvl_Object_obj_coinchain_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, -1);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::nextdir, 90);
    kit::Play(self, other, R::snd_sprout);
    kit::Set(self, V::alarm, kCellTime, 0);
    kit::Set(self, V::alarm, kCellTime, 1);
    kit::Set(self, V::alarm, kLifetime, 2);
}

// One cell: the turn comes before the look-ahead, so a head steered into a wall stops where it turned.
void qvl_Object_obj_coinchain_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::move_snap, self, other, kCell, kCell);
    kit::Set(self, V::direction, kit::Get(self, V::nextdir));
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    LayTrail(self, other, x, y);
    if (Blocked(self, other, x, y)) kit::Destroy(self, other);
    kit::Set(self, V::alarm, kCellTime, 0);
}

// Out of its block: drawn in front of the blocks from now on.
void qvl_Object_obj_coinchain_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::depth, -2);
}

void qvl_Object_obj_coinchain_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// The look follows the P-switch (a coin when there is no controller or its value is no number); the
// last arrow pressed is the turn at the next cell, up before down before left before right.
void qvl_Object_obj_coinchain_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value on = kit::GetOf(R::obj_levelmanager, V::switchon);
    kit::Set(self, V::sprite_index, on.IsNumber() && kit::Eq(on, 1) ? R::spr_brick : R::spr_coin);
    if (Pressed(self, other, kVkUp)) kit::Set(self, V::nextdir, 90);
    else if (Pressed(self, other, kVkDown)) kit::Set(self, V::nextdir, 270);
    else if (Pressed(self, other, kVkLeft)) kit::Set(self, V::nextdir, 180);
    else if (Pressed(self, other, kVkRight)) kit::Set(self, V::nextdir, 0);
}

static_assert(R::obj_slopeparent == 330);
void qvl_Object_obj_coinchain_Collision_330(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_coinchain_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}
