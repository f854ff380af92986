// The cactus stacks. Every segment is an enemy of its own; a stack is the segments placed one per
// cell in a column. The bottom segment walks like any walker, every other one rides the segment
// directly below it (one cell higher, with its facing) and the segments sway one pixel to and fro,
// neighbours the opposite way. A segment that loses the one below turns toward the player, drops
// and rides again on whatever segment of its kind it comes down on. The desert and the green kind
// are unrelated in the parent tree, so each has its own handlers, all calling the one body here
// with its kind; the green kind carries the head platform on its top segment only and can be
// pulled out.
#include <cmath>

#include "level_runtime/Parents.h"
#include "world_enemies/DreamWorld.h"

namespace {

constexpr double kLinkBelow = 24;  // the middle of the cell below
constexpr double kLinkAbove = 8;   // the middle of the cell above
constexpr double kCell = 16;
constexpr double kDrift = 0.5;     // the walk a segment takes up when it loses its support
constexpr int kSwayEvery = 10, kWalkStart = 2;

struct Kind {
    int object;
    double stomp;
    bool green;
};
constexpr Kind kDesert{R::obj_stakko, 1, false};
constexpr Kind kGreen{R::obj_stakko_green, 4, true};

// The segment of this kind whose box holds the point, or noone.
kit::Value SegmentAt(CInstance* self, CInstance* other, const Kind& kind, double dy) {
    return kit::Call(B::instance_position, self, other, kit::Get(self, V::x), kit::Num(self, V::y) + dy, kind.object);
}

bool Exists(CInstance* self, CInstance* other, const kit::Value& id) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, id));
}

bool Loose(CInstance* self) { return kit::Eq(kit::Get(self, V::mebelow), kit::kNoone); }

void Create(CInstance* self, CInstance* other, const Kind& kind) {
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, kind.stomp);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0);
    const kit::Value below = SegmentAt(self, other, kind, kLinkBelow);
    kit::Set(self, V::mebelow, below);
    if (kit::Eq(below, kit::kNoone)) kit::Set(self, V::alarm, kWalkStart, 10);
    kit::Set(self, V::offset, 0);
    kit::Set(self, V::offsetnext, 0);
    kit::Set(self, V::offsetdirect, 1);
    if (kind.green) {
        kit::Set(self, V::isheavy, 0);
        kit::Set(self, V::mytop, kit::kNoone);  // the top segment makes it in its step
    }
    kit::Set(self, V::alarm, kSwayEvery, 0);
}

// The chain below a segment in view is woken every step, so the culling that sleeps what lies
// outside the view never stops a column whose top is seen. Links only point down a column, one
// segment a cell, yet the walk is bounded by the cells of a column (the count of instances leaves
// out the sleeping ones, and those woken here until the event is over).
void Wake(CInstance* self, CInstance* other) {
    kit::Value t = kit::Get(self, V::mebelow);
    if (Exists(self, other, t)) return;
    const double most = std::ceil(kit::Num(self, V::room_height) / kCell) + 1;
    for (double walked = 0; kit::Ne(t, kit::kNoone) && walked < most; ++walked) {
        kit::Call(B::instance_activate_object, self, other, t);
        t = Exists(self, other, t) ? kit::GetOf(t.Int(), V::mebelow) : kit::Value(kit::kNoone);
    }
}

void Step(CInstance* self, CInstance* other, const Kind& kind) {
    const bool covered = kit::Ne(SegmentAt(self, other, kind, -kLinkAbove), kit::kNoone);
    kit::Set(self, V::image_index, covered ? 1 : 0);
    if (kind.green) {
        const kit::Value top = kit::Get(self, V::mytop);
        if (covered && Exists(self, other, top)) {
            CInstance* s = self;
            CInstance* o = other;
            kit::With(s, o, top.Int(), [&] { kit::Destroy(s, o); });
        } else if (!covered && !Exists(self, other, top)) {
            dream::HeadPlatform(self, other);
        }
    }

    if (Loose(self)) {
        const kit::Value below = SegmentAt(self, other, kind, kLinkBelow);
        if (kit::Eq(below, kit::kNoone)) {
            kit::EventInherited(self, other);
            return;
        }
        kit::Set(self, V::mebelow, below);
        kit::Set(self, V::gravity, 0);
        kit::Set(self, V::vspeed, 0);
        return;
    }
    const kit::Value below = kit::Get(self, V::mebelow);
    if (Exists(self, other, below)) {
        const int b = below.Int();
        kit::Set(self, V::x, kit::GetOf(b, V::x));
        kit::Set(self, V::y, kit::GetOf(b, V::y).Real() - kCell);
        kit::Set(self, V::direct, kit::GetOf(b, V::direct));
        if (kind.green) kit::Set(self, V::hspeed, kit::GetOf(b, V::hspeed));
        return;
    }
    kit::Set(self, V::mebelow, kit::kNoone);
    kit::Set(self, V::hspeed, ground::PlayerFrom(self, other, kit::Num(self, V::x)) ? kDrift : -kDrift);
}

// One tick of the four-tick sway; the sign is the opposite of the segment below's.
void Sway(CInstance* self, CInstance* other) {
    const kit::Value below = kit::Get(self, V::mebelow);
    if (Exists(self, other, below)) kit::Set(self, V::offsetdirect, -kit::NumOf(below.Int(), V::offsetdirect));
    const double sign = kit::Num(self, V::offsetdirect);
    const kit::Value next = kit::Get(self, V::offsetnext);
    if (kit::Eq(next, 0)) kit::Set(self, V::offset, sign);
    else if (kit::Eq(next, 2)) kit::Set(self, V::offset, -sign);
    else if (kit::Eq(next, 1) || kit::Eq(next, 3)) kit::Set(self, V::offset, 0);
    const double after = next.Real() + 1;
    kit::Set(self, V::offsetnext, kit::Ge(after, 4) ? 0 : after);
    kit::Set(self, V::alarm, kSwayEvery, 0);
}

// The sway moves the picture only, never the box.
void Draw(CInstance* self, CInstance* other) {
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    ground::DrawExt(self, other, x.Real() + kit::Num(self, V::offset), kit::Get(self, V::y), kit::Get(self, V::direct), 1);
}

}  // namespace

void qvl_Object_obj_stakko_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Create(self, other, kDesert);
}

void qvl_Object_obj_stakko_Step_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Wake(self, other);
}

void qvl_Object_obj_stakko_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kDesert);
}

void qvl_Object_obj_stakko_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Sway(self, other);
}

void qvl_Object_obj_stakko_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Draw(self, other);
}

void qvl_Object_obj_stakko_green_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Create(self, other, kGreen);
}

void qvl_Object_obj_stakko_green_Step_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Wake(self, other);
}

void qvl_Object_obj_stakko_green_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kGreen);
}

void qvl_Object_obj_stakko_green_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Sway(self, other);
}

// Pulled out: the carried segment keeps the frame it showed.
void qvl_Object_obj_stakko_green_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::SetOf(parents::CarriedForm(self, other), V::image_speed, 0);
    kit::Destroy(self, other);
}

void qvl_Object_obj_stakko_green_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Draw(self, other);
}
