// The skull rafts: one-cell blocks floating on lava. Rafts side by side form a row that sets off right
// at one pixel a step when the player reaches its top, and closes up behind its front raft when that
// one meets a wall, for good. Each raft floats or falls on its own and is gone once out of the room.
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kSail = 1;
constexpr double kSink = 0.25;
constexpr double kMostFall = 4;
constexpr int kStart = 0, kStop = 1;

bool Found(const kit::Value& hit) { return kit::Ne(hit, kit::kNoone); }

// The front raft starts or stops its row: its own user event, then each raft behind it in turn, all
// from here rather than each raft calling the next, so a row of any length stays within the event
// nesting the runner allows. A raft gone from the middle of the row ends the walk there.
void PassAlong(CInstance* self, CInstance* other, int event) {
    kit::EventUser(self, other, event);
    kit::Value next = kit::Get(self, V::myleft);
    while (Found(next)) {
        const int target = next.Int();
        next = kit::kNoone;
        kit::With(self, other, target, [&] {
            kit::EventUser(self, other, event);
            next = kit::Get(self, V::myleft);
        });
    }
}

// Lava meeting the rows from the raft's top down to `above` rows over its bottom, against the lava's
// own shape.
bool LavaIn(CInstance* self, CInstance* other, double above) {
    return Found(kit::Call(B::collision_rectangle, self, other, kit::Get(self, V::bbox_left), kit::Get(self, V::bbox_top),
                           kit::Get(self, V::bbox_right), kit::Num(self, V::bbox_bottom) - above, R::obj_lava, 1, 0));
}

}  // namespace

void qvl_Object_obj_skullraft_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::y, kit::Num(self, V::y) + 4);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::length, 0);
    kit::Set(self, V::ready, 0);
}

// Neighbours are found once; the front raft (none on its right) measures its row up to the first gap.
void qvl_Object_obj_skullraft_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    kit::Set(self, V::myleft, kit::Call(B::collision_point, self, other, x - 8, y + 8, R::obj_skullraft, 0, 1));
    kit::Set(self, V::myright, kit::Call(B::collision_point, self, other, x + 24, y + 8, R::obj_skullraft, 0, 1));
    if (Found(kit::Get(self, V::myright))) return;
    double length = 0;
    while (kit::Cond(kit::Call(B::position_meeting, self, other, x - 8 - length, y + 8, R::obj_skullraft))) length += 16;
    kit::Set(self, V::length, length);
}

// The front raft starts the row when the player's box reaches the strip along the row's top (whatever
// the player is doing), and, sailing, stops it against the first solid at its leading edge.
void qvl_Object_obj_skullraft_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Found(kit::Get(self, V::myright))) {
        const double top = kit::Num(self, V::bbox_top);
        const bool touched =
            kit::Eq(kit::Get(self, V::ready), 0) &&
            Found(kit::Call(B::collision_rectangle, self, other, kit::Num(self, V::bbox_left) - kit::Num(self, V::length),
                            top - 2, kit::Get(self, V::bbox_right), top + 4, R::obj_vorlo, 0, 0));
        if (touched) {
            PassAlong(self, other, kStart);
        } else if (kit::Eq(kit::Get(self, V::hspeed), kSail)) {
            const double right = kit::Num(self, V::bbox_right);
            const kit::Value wall = kit::Call(B::collision_rectangle, self, other, right, top, right,
                                              kit::Get(self, V::bbox_bottom), R::obj_solid, 0, 1);
            if (Found(wall)) {
                kit::Set(self, V::x, kit::NumOf(wall.Int(), V::x) - 16);
                PassAlong(self, other, kStop);
            }
        }
    }
    // Rise until only the lowest four rows can touch lava; with none near, fall.
    if (LavaIn(self, other, 3)) {
        while (LavaIn(self, other, 4)) kit::Set(self, V::y, kit::Num(self, V::y) - 1);
        kit::Set(self, V::vspeed, 0);
        kit::Set(self, V::gravity, 0);
    } else {
        kit::Set(self, V::gravity, kSink);
    }
    mechanisms::CapFall(self, kMostFall);
}

void qvl_Object_obj_skullraft_Other_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, kSail);
    kit::Set(self, V::ready, 1);
}

// Stopped, the raft puts the one behind it a cell to its left.
void qvl_Object_obj_skullraft_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, 0);
    const double x = kit::Num(self, V::x);
    kit::With(self, other, kit::Get(self, V::myleft).Int(), [&] { kit::Set(self, V::x, x - 16); });
}

// A player across two rafts goes with one: the higher, or of two as high the older.
void qvl_Object_obj_skullraft_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::RideOptions ride = mechanisms::DefaultRide();
    ride.footing = R::obj_skullraft;
    ride.ties[0] = R::obj_skullraft;
    mechanisms::Ride(self, other, ride);
}

void qvl_Object_obj_skullraft_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}
