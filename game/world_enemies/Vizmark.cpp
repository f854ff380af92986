// The chasing mask guards the key nearest to it when the section starts. Asleep at its post it is
// invisible and harmless; when the player picks the key up, or the mount takes it in its mouth, it
// wakes in a puff of smoke and flies after it at 1 px a step, turning at most 8 degrees a step,
// through walls. Reaching the key takes it away; whenever the guarded key is gone (used on a door,
// taken back) a fresh one is put back at the key's home, though never while the mount's tongue is
// out, since the tongue may be bringing the key in. Nothing defeats it and nothing culls it.
#include "level_runtime/Parents.h"

namespace {

constexpr double kTurn = 8, kFlight = 1;
constexpr double kCentre = 8;  // from its corner to the middle of its 16-px box

bool Exists(CInstance* self, CInstance* other, const kit::Value& what) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, what));
}

// An obj_pallik exists with a key in its mouth.
bool MountHoldsKey(CInstance* self, CInstance* other) {
    return Exists(self, other, R::obj_pallik) && kit::Eq(kit::GetOf(R::obj_pallik, V::inmouth), R::obj_key);
}

bool TongueOut(CInstance* self, CInstance* other) { return Exists(self, other, R::obj_tongue); }

// From the mask's corner to the target's (x, y).
kit::Value AimAt(CInstance* self, CInstance* other, int target) {
    return kit::Call(B::point_direction, self, other, kit::Get(self, V::x), kit::Get(self, V::y),
                     kit::GetOf(target, V::x), kit::GetOf(target, V::y));
}

void TurnTowards(CInstance* self, CInstance* other, int target) {
    kit::CallScript(qvl_Script_turn_towards_direction, self, other, AimAt(self, other, target), kTurn);
}

// A fresh key at the home, guarded from now on.
void Rehome(CInstance* self, CInstance* other) {
    kit::Set(self, V::mykey, kit::Create(self, other, kit::Num(self, V::oldx), kit::Num(self, V::oldy), R::obj_key));
}

void Wake(CInstance* self, CInstance* other, double chasemode, int target) {
    kit::Set(self, V::chasemode, chasemode);
    kit::Set(self, V::direction, AimAt(self, other, target));
    kit::EventUser(self, other, 15);
}

void Asleep(CInstance* self, CInstance* other, int key) {
    if (Exists(self, other, key)) {
        if (kit::Eq(kit::GetOf(key, V::held), 1)) Wake(self, other, 0, key);
    } else if (MountHoldsKey(self, other)) {
        Wake(self, other, 1, R::obj_pallik);
    } else if (!TongueOut(self, other)) {
        Rehome(self, other);
    }
}

void AfterKey(CInstance* self, CInstance* other, int key) {
    const double cx = kit::Num(self, V::x) + kCentre, cy = kit::Num(self, V::y) + kCentre;
    if (kit::Cond(kit::Call(B::position_meeting, self, other, cx, cy, key))) {
        // The hold parent's Destroy empties the hands of a player carrying it.
        CInstance* s = self;
        CInstance* o = other;
        kit::With(s, o, key, [&] { kit::Destroy(s, o); });
        Rehome(self, other);
        kit::EventUser(self, other, 14);
    } else if (Exists(self, other, key)) {
        TurnTowards(self, other, key);
    } else if (MountHoldsKey(self, other)) {
        kit::Set(self, V::chasemode, 1);
    } else if (!TongueOut(self, other)) {
        Rehome(self, other);
        kit::EventUser(self, other, 14);
    }
}

// The key spat out or lost: the one nearest the level controller is the key again.
void AfterMount(CInstance* self, CInstance* other) {
    if (MountHoldsKey(self, other)) {
        TurnTowards(self, other, R::obj_pallik);
        return;
    }
    kit::Set(self, V::mykey, kit::Call(B::instance_nearest, self, other, kit::GetOf(R::obj_levelmanager, V::x),
                                       kit::GetOf(R::obj_levelmanager, V::y), R::obj_key));
    kit::Set(self, V::chasemode, 0);
}

// A smoke where the mask shows itself or vanishes.
void Smoke(CInstance* self, CInstance* other) {
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_smoke);
}

}  // namespace

void qvl_Object_obj_vizmark_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 100);
    kit::Set(self, V::stomp, -1);
    kit::Set(self, V::chasemode, 0);
    kit::Set(self, V::mykey, kit::kNoone);
}

// The key nearest its post is the one it guards, and where that key stands is its home; a
// section without a key has nothing for it to guard.
void qvl_Object_obj_vizmark_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Exists(self, other, R::obj_key)) {
        kit::Destroy(self, other);
        return;
    }
    const kit::Value key = kit::Call(B::instance_nearest, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_key);
    kit::Set(self, V::mykey, key);
    kit::Set(self, V::oldx, kit::GetOf(key.Int(), V::x));
    kit::Set(self, V::oldy, kit::GetOf(key.Int(), V::y));
}

void qvl_Object_obj_vizmark_Other_25(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::visible, 1);
    kit::Set(self, V::speed, kFlight);
    kit::Set(self, V::stomp, 2);
    Smoke(self, other);
}

// Back at its post at once, with no flight back.
void qvl_Object_obj_vizmark_Other_24(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::visible, 0);
    kit::Set(self, V::speed, 0);
    kit::Set(self, V::stomp, -1);
    Smoke(self, other);
    kit::Set(self, V::x, kit::Get(self, V::xstart));
    kit::Set(self, V::y, kit::Get(self, V::ystart));
}

// One rule a step, chosen by the state the step starts in.
void qvl_Object_obj_vizmark_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int key = kit::Get(self, V::mykey).Int();
    if (kit::Eq(kit::Get(self, V::visible), 0)) Asleep(self, other, key);
    else if (kit::Eq(kit::Get(self, V::chasemode), 0)) AfterKey(self, other, key);
    else AfterMount(self, other);
}
