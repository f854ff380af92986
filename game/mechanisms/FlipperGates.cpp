// The flipper gates: one-way doors 64 px long and 16 px thick. From the open side the gate opens as
// the player comes close, takes its solid block away and lets the player through, then shuts behind
// it; from the closed side it only shows that it is pressed. The four gates differ only by their
// row below; the bands are not mirror images of one another, each is its gate's own.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

// `ready`: shut, pressed from the closed side, open, closing.
constexpr double kShut = 0, kPressed = 1, kOpen = 2, kClosing = 3;
constexpr double kLength = 4;  // cells of the block along the gate

struct Rect {
    double l, t, r, b;
};
struct Gate {
    int object;
    bool horizontal;
    Rect open, closed, passage;  // from the gate's (x, y), corner to corner, edges included
    bool bumps;                  // plays a sound when first pressed from the closed side
};
constexpr Gate kGates[] = {
    {R::obj_flippers_top, true, {0, -6, 63, 3}, {0, 15, 63, 17}, {0, -4, 63, 16}, false},
    {R::obj_flippers_bottom, true, {0, 12, 63, 21}, {0, -4, 63, 0}, {0, -1, 63, 19}, true},
    {R::obj_flippers_left, false, {-6, 0, 3, 63}, {15, 0, 19, 63}, {-4, 0, 16, 63}, true},
    {R::obj_flippers_right, false, {12, 0, 21, 63}, {-4, 0, 0, 63}, {-1, 0, 19, 63}, true},
};

const Gate& GateOf(CInstance* self) {
    const int object = kit::Get(self, V::object_index).Int();
    for (const Gate& g : kGates)
        if (g.object == object) return g;
    return kGates[0];
}

bool PlayerIn(CInstance* self, CInstance* other, const Rect& r) {
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    const kit::Value hit = kit::Call(B::collision_rectangle, self, other, x + r.l, y + r.t, x + r.r, y + r.b, R::obj_vorlo, 0, 0);
    return kit::Ne(hit, kit::kNoone);
}

void MakeBlock(CInstance* self, CInstance* other, const Gate& g) {
    const int block = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid);
    kit::Set(self, V::mysolid, block);
    kit::SetOf(block, g.horizontal ? V::image_xscale : V::image_yscale, kLength);
}

void Start(CInstance* self, CInstance* other) {
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::ready, kShut);
    kit::Set(self, V::issolid, 1);
    MakeBlock(self, other, GateOf(self));
}

void Tend(CInstance* self, CInstance* other) {
    const Gate& g = GateOf(self);
    const kit::Value ready = kit::Get(self, V::ready);
    if (PlayerIn(self, other, g.closed) && kit::Lt(ready, kOpen)) {
        kit::Set(self, V::image_index, 3);
        if (kit::Eq(ready, kShut)) {
            kit::Set(self, V::ready, kPressed);
            kit::Set(self, V::issolid, 1);
            if (g.bumps) kit::Play(self, other, R::snd_bump);
        }
    } else if (PlayerIn(self, other, g.open)) {
        if (!kit::Eq(ready, kOpen)) {
            kit::Set(self, V::issolid, 0);
            kit::Set(self, V::ready, kOpen);
            kit::Set(self, V::alarm, 2, 0);
            kit::Set(self, V::alarm, 4, 1);
            kit::Play(self, other, R::snd_kick);
        }
    } else if (!PlayerIn(self, other, g.passage) && kit::Eq(ready, kOpen)) {
        kit::Set(self, V::ready, kClosing);
        kit::Set(self, V::alarm, 2, 0);
        kit::Set(self, V::alarm, 4, 2);
    } else if (kit::Eq(kit::Get(self, V::image_index), 3)) {
        kit::Set(self, V::image_index, 0);
        kit::Set(self, V::ready, kShut);
    }

    // The block follows `issolid`. It never comes back around a player still inside its box (one
    // who dropped through and jumped straight back up while the gate shut): it waits for the first
    // step the box is clear.
    const int block = kit::Get(self, V::mysolid).Int();
    const bool exists = kit::Cond(kit::Call(B::instance_exists, self, other, block));
    if (kit::Eq(kit::Get(self, V::issolid), 1) && !exists) {
        const Rect box = g.horizontal ? Rect{0, 0, 16 * kLength - 1, 15} : Rect{0, 0, 15, 16 * kLength - 1};
        if (!PlayerIn(self, other, box)) MakeBlock(self, other, g);
    } else if (kit::Eq(kit::Get(self, V::issolid), 0) && exists) {
        kit::With(self, other, block, [&] { kit::Destroy(self, other); });
    }
}

void Frame(CInstance* self, double frame) { kit::Set(self, V::image_index, frame); }

void Shut(CInstance* self) {
    Frame(self, 0);
    kit::Set(self, V::ready, kShut);
    kit::Set(self, V::issolid, 1);
}

}  // namespace

void qvl_Object_obj_flippers_top_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); Start(self, other); }
void qvl_Object_obj_flippers_top_Alarm_0(CInstance* self, CInstance*) { QVL_TRACE(); Frame(self, 1); }
void qvl_Object_obj_flippers_top_Alarm_1(CInstance* self, CInstance*) { QVL_TRACE(); Frame(self, 2); }
void qvl_Object_obj_flippers_top_Alarm_2(CInstance* self, CInstance*) { QVL_TRACE(); Shut(self); }
void qvl_Object_obj_flippers_top_Step_0(CInstance* self, CInstance* other) { QVL_TRACE(); Tend(self, other); }

void qvl_Object_obj_flippers_bottom_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); Start(self, other); }
void qvl_Object_obj_flippers_bottom_Alarm_0(CInstance* self, CInstance*) { QVL_TRACE(); Frame(self, 1); }
void qvl_Object_obj_flippers_bottom_Alarm_1(CInstance* self, CInstance*) { QVL_TRACE(); Frame(self, 2); }
void qvl_Object_obj_flippers_bottom_Alarm_2(CInstance* self, CInstance*) { QVL_TRACE(); Shut(self); }
void qvl_Object_obj_flippers_bottom_Step_0(CInstance* self, CInstance* other) { QVL_TRACE(); Tend(self, other); }

void qvl_Object_obj_flippers_left_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); Start(self, other); }
void qvl_Object_obj_flippers_left_Alarm_0(CInstance* self, CInstance*) { QVL_TRACE(); Frame(self, 1); }
void qvl_Object_obj_flippers_left_Alarm_1(CInstance* self, CInstance*) { QVL_TRACE(); Frame(self, 2); }
void qvl_Object_obj_flippers_left_Alarm_2(CInstance* self, CInstance*) { QVL_TRACE(); Shut(self); }
void qvl_Object_obj_flippers_left_Step_0(CInstance* self, CInstance* other) { QVL_TRACE(); Tend(self, other); }

void qvl_Object_obj_flippers_right_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); Start(self, other); }
void qvl_Object_obj_flippers_right_Alarm_0(CInstance* self, CInstance*) { QVL_TRACE(); Frame(self, 1); }
void qvl_Object_obj_flippers_right_Alarm_1(CInstance* self, CInstance*) { QVL_TRACE(); Frame(self, 2); }
void qvl_Object_obj_flippers_right_Alarm_2(CInstance* self, CInstance*) { QVL_TRACE(); Shut(self); }
void qvl_Object_obj_flippers_right_Step_0(CInstance* self, CInstance* other) { QVL_TRACE(); Tend(self, other); }
