// A crawmel's body segment. It has no will of its own: while it goes the head's way it is pinned
// `offset` px behind the head every step; after a turn of the head it runs on at its own speed
// (through walls) until its turn alarm puts it at the turning point the new way. It falls and
// lands by itself. Stomps and kills are handed to the head, which decides for the whole body.
#include "ground_enemies/GroundEnemy.h"

namespace {
constexpr int kStepEvent = 3, kBeginStep = 1;

double HeadX(CInstance* self) { return kit::NumOf(kit::Get(self, V::parent).Int(), V::x); }

void Pin(CInstance* self) {
    kit::Set(self, V::x, HeadX(self) - kit::Num(self, V::offset) * kit::Num(self, V::direct));
}

// On the head, through a with block on it.
void HeadDoes(CInstance* self, CInstance* other, int user) {
    kit::With(self, other, kit::Get(self, V::parent).Int(), [&] { kit::EventUser(self, other, user); });
}
}  // namespace

// The head writes parent, offset, first frame and depth right after this; until it passes on its
// first direction (nextdirect 0) the segment is not pinned.
void qvl_Object_obj_crawmel_body_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 2);
    kit::Set(self, V::stomp, 5);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::nextdirect, 0);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::ready, 0);
}

// At the turning point: the new way, at the head's speed for its mood.
void qvl_Object_obj_crawmel_body_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    const double direct = kit::Num(self, V::nextdirect);
    kit::Set(self, V::direct, direct);
    kit::Set(self, V::hspeed, kit::Eq(kit::Get(self, V::ready), 0) ? direct * 0.5 : direct);
    Pin(self);
}

// A head the culling put to sleep is woken (and wakes the other segments). A head that is gone
// for good (destroyed while this segment slept) takes the segment with it, without remains.
void qvl_Object_obj_crawmel_body_Step_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value head = kit::Get(self, V::parent);
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, head))) {
        kit::Call(B::instance_activate_object, self, other, head);
        kit::With(self, other, head.Int(), [&] { kit::EventPerform(self, other, kStepEvent, kBeginStep); });
        if (!kit::Cond(kit::Call(B::instance_exists, self, other, head))) {
            kit::Destroy(self, other);
            return;
        }
    }
    if (kit::Eq(kit::Get(self, V::direct), kit::Get(self, V::nextdirect))) Pin(self);
}

// Replaces the parents': only the vertical move (no walls, no keeping apart, no ledges).
void qvl_Object_obj_crawmel_body_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 4);
}

void qvl_Object_obj_crawmel_body_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    HeadDoes(self, other, 0);
}

void qvl_Object_obj_crawmel_body_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    HeadDoes(self, other, 1);
}

// Unlike the head, y is rounded too.
void qvl_Object_obj_crawmel_body_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    const kit::Value y = kit::Call(B::round, self, other, kit::Get(self, V::y));
    ground::DrawExt(self, other, x, y, kit::Get(self, V::direct), 1);
}
