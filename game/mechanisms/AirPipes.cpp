// The air pipes: an invisible mark at a pipe's mouth that blows a stream 80 px long and 32 px wide
// out of it, pushing the player along it up to a limit, with two lanes of bubbles that show where it
// runs. The four pipes differ only by their side's row below.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kBubbleSpeed = 6;
constexpr double kLimit = 4;
constexpr double kPush = 0.25;
constexpr double kWallReach = 9;

struct Side {
    int object;
    bool vertical;   // the stream runs up or down (it changes vspeed), else left or right
    double sign;     // -1 up or left, 1 down or right
    double stream[4];  // the stream rectangle from the pipe's (x, y), corner to corner
    double mouth[2];   // the lanes' base point from (x, y); the lanes lie across the stream
};
constexpr Side kSides[] = {
    {R::obj_blowpipe_top, true, -1, {0, -80, 32, 0}, {0, 0}},
    {R::obj_blowpipe_bottom, true, 1, {0, 16, 32, 96}, {0, 16}},
    {R::obj_blowpipe_left, false, -1, {-80, 0, 0, 32}, {0, 0}},
    {R::obj_blowpipe_right, false, 1, {16, 0, 96, 32}, {16, 0}},
};

const Side& SideOf(CInstance* self) {
    const int object = kit::Get(self, V::object_index).Int();
    for (const Side& s : kSides)
        if (s.object == object) return s;
    return kSides[0];
}

void Arm(CInstance* self) {
    kit::Set(self, V::alarm, 5, 0);
    kit::Set(self, V::alarm, 5, 1);
    kit::Set(self, V::offset, 0);
    kit::Set(self, V::offset2, 5);
    kit::Set(self, V::delta, 1);
    kit::Set(self, V::delta2, 1);
}

// A bubble of one lane; its place sweeps one pixel per bubble between the ends of the lane. Lane 0
// counts from the mouth's near corner, lane 1 from the far one.
void Blow(CInstance* self, CInstance* other, int lane) {
    const Side& s = SideOf(self);
    const CompiledVariable& offset = lane == 0 ? V::offset : V::offset2;
    const CompiledVariable& delta = lane == 0 ? V::delta : V::delta2;
    const double across = lane == 0 ? 2 + kit::Num(self, offset) : 28 - kit::Num(self, offset);
    double x = kit::Num(self, V::x) + s.mouth[0], y = kit::Num(self, V::y) + s.mouth[1];
    (s.vertical ? x : y) += across;
    const int bubble = kit::Create(self, other, x, y, R::obj_blownbubble);
    kit::With(self, other, bubble, [&] { kit::Set(self, s.vertical ? V::vspeed : V::hspeed, s.sign * kBubbleSpeed); });
    kit::Set(self, offset, kit::Num(self, offset) + kit::Num(self, delta));
    if (kit::Gt(kit::Get(self, offset), 10)) kit::Set(self, delta, -1);
    else if (kit::Lt(kit::Get(self, offset), 0)) kit::Set(self, delta, 1);
    kit::Set(self, V::alarm, 5 + kit::Call(B::irandom, self, other, 5).Real(), lane);
}

// The push, the tests in this order: the stream reaches the player; a frog or penguin is pushed only
// while it holds something; nothing solid right beside it downstream (sideways streams); it is still
// slower than the limit along the stream.
void Push(CInstance* self, CInstance* other) {
    const Side& s = SideOf(self);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    const kit::Value hit = kit::Call(B::collision_rectangle, self, other, x + s.stream[0], y + s.stream[1],
                                     x + s.stream[2], y + s.stream[3], R::obj_vorlo, 0, 0);
    if (!kit::Ne(hit, kit::kNoone)) return;
    const kit::Value powerup = kit::GetGlobal(V::powerup);
    if ((kit::Eq(powerup, 6) || kit::Eq(powerup, 14)) && !kit::Gt(kit::GetOf(R::obj_vorlo, V::holding), 0)) return;
    if (!s.vertical) {
        const double column = kit::NumOf(R::obj_vorlo, V::x) + s.sign * kWallReach;
        const kit::Value wall = kit::Call(B::collision_rectangle, self, other, column, kit::NumOf(R::obj_vorlo, V::bbox_top),
                                          column, kit::NumOf(R::obj_vorlo, V::y) + 31, R::obj_solid, 0, 0);
        if (kit::Ne(wall, kit::kNoone)) return;
    }
    const CompiledVariable& speed = s.vertical ? V::vspeed : V::hspeed;
    const double along = kit::NumOf(R::obj_vorlo, speed);
    if (!kit::Lt(s.sign * along, kLimit)) return;
    kit::SetOf(R::obj_vorlo, speed, along + s.sign * kPush);
}

}  // namespace

void qvl_Object_obj_blowpipe_top_Create_0(CInstance* self, CInstance*) { QVL_TRACE(); Arm(self); }
void qvl_Object_obj_blowpipe_top_Alarm_0(CInstance* self, CInstance* other) { QVL_TRACE(); Blow(self, other, 0); }
void qvl_Object_obj_blowpipe_top_Alarm_1(CInstance* self, CInstance* other) { QVL_TRACE(); Blow(self, other, 1); }
void qvl_Object_obj_blowpipe_top_Step_0(CInstance* self, CInstance* other) { QVL_TRACE(); Push(self, other); }

void qvl_Object_obj_blowpipe_bottom_Create_0(CInstance* self, CInstance*) { QVL_TRACE(); Arm(self); }
void qvl_Object_obj_blowpipe_bottom_Alarm_0(CInstance* self, CInstance* other) { QVL_TRACE(); Blow(self, other, 0); }
void qvl_Object_obj_blowpipe_bottom_Alarm_1(CInstance* self, CInstance* other) { QVL_TRACE(); Blow(self, other, 1); }
void qvl_Object_obj_blowpipe_bottom_Step_0(CInstance* self, CInstance* other) { QVL_TRACE(); Push(self, other); }

void qvl_Object_obj_blowpipe_left_Create_0(CInstance* self, CInstance*) { QVL_TRACE(); Arm(self); }
void qvl_Object_obj_blowpipe_left_Alarm_0(CInstance* self, CInstance* other) { QVL_TRACE(); Blow(self, other, 0); }
void qvl_Object_obj_blowpipe_left_Alarm_1(CInstance* self, CInstance* other) { QVL_TRACE(); Blow(self, other, 1); }
void qvl_Object_obj_blowpipe_left_Step_0(CInstance* self, CInstance* other) { QVL_TRACE(); Push(self, other); }

void qvl_Object_obj_blowpipe_right_Create_0(CInstance* self, CInstance*) { QVL_TRACE(); Arm(self); }
void qvl_Object_obj_blowpipe_right_Alarm_0(CInstance* self, CInstance* other) { QVL_TRACE(); Blow(self, other, 0); }
void qvl_Object_obj_blowpipe_right_Alarm_1(CInstance* self, CInstance* other) { QVL_TRACE(); Blow(self, other, 1); }
void qvl_Object_obj_blowpipe_right_Step_0(CInstance* self, CInstance* other) { QVL_TRACE(); Push(self, other); }

void qvl_Object_obj_blownbubble_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 0.8);
    kit::Set(self, V::friction, 0.2);
}

// The engine's friction slows it; once it has all but stopped it is gone.
void qvl_Object_obj_blownbubble_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Lt(kit::Get(self, V::speed), 0.1)) kit::Destroy(self, other);
}
