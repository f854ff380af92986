// The wall runner: the form of the player that runs up walls, along ceilings and down walls on its
// own, turning at the wall triangles. A triangle launches it and then writes its `direct` (the way
// it faces) and `direction` (the way it moves: 0, 90, 180 or 270). It ends by handing its motion to
// the player: a jump, running off an edge, slowing down, or reaching a floor triangle going down.
#include "forms/Forms.h"

using namespace forms;

namespace {

constexpr double kTop = 3;        // the run's speed, kept while the keys are held
constexpr double kGain = 0.1, kLoss = 0.05;
constexpr double kSlowest = 1.6;  // below this the run gives up
constexpr double kJump = 3;

double N(CInstance* self, const CompiledVariable& v) { return kit::Num(self, v); }
bool Is(CInstance* self, const CompiledVariable& v, double value) { return kit::Eq(kit::Get(self, v), value); }

bool SolidAt(CInstance* self, CInstance* other, double x, double y) { return PlaceMeeting(self, other, x, y, R::obj_solid); }

void ToPlayer(CInstance* self, CInstance* other, const CompiledVariable& v, double value) {
    OnPlayer(self, other, [&](CInstance* p, CInstance*) { kit::Set(p, v, value); });
}

// The triangle whose mask holds the point, or null.
CInstance* TriangleAt(CInstance* self, CInstance* other, double x, double y, int object) {
    const kit::Value found = kit::Call(B::instance_position, self, other, x, y, object);
    if (kit::Eq(found, kit::kNoone)) return nullptr;
    CInstance* t = nullptr;
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, found.Int(), [&] { t = s; });
    return t;
}

void TurnTo(CInstance* self, double x, double y, double direction) {
    kit::Set(self, V::x, x);
    kit::Set(self, V::y, y);
    kit::Set(self, V::direction, direction);
}

// Off a wall or a ceiling edge the motion along it goes to the player; then the turn at a ceiling
// triangle ahead, checked on its own.
void AlongTheWalls(CInstance* self, CInstance* other, double direct) {
    const double x = N(self, V::x), y = N(self, V::y);
    const double hspeed = N(self, V::hspeed), vspeed = N(self, V::vspeed);
    const bool right = kit::Eq(direct, 1);
    if (Is(self, V::direction, 90)) {
        if (!SolidAt(self, other, x + 8 * direct, y)) {
            ToPlayer(self, other, V::hspeed, right ? -vspeed : vspeed);
            kit::Destroy(self, other);
        }
    } else if (Is(self, V::direction, right ? 180 : 0)) {
        if (!SolidAt(self, other, x, y - 8)) {
            ToPlayer(self, other, V::hspeed, hspeed);
            kit::Destroy(self, other);
        }
        if (CInstance* t = TriangleAt(self, other, x, y - 8, right ? R::obj_walltriangle_ir : R::obj_walltriangle_il))
            TurnTo(self, N(t, V::x) + (right ? -16 : 32), N(t, V::y), 90);
    } else if (Is(self, V::direction, 270)) {
        if (!SolidAt(self, other, x - 8 * direct, y)) {
            ToPlayer(self, other, V::vspeed, vspeed);
            kit::Destroy(self, other);
        }
        if (right) {
            if (CInstance* t = TriangleAt(self, other, x - 24, y + 16, R::obj_walltriangle_il))
                TurnTo(self, N(t, V::x), N(t, V::y) + 16, 180);
        } else if (CInstance* t = TriangleAt(self, other, x + 24, y + 16, R::obj_walltriangle_ir)) {
            TurnTo(self, N(t, V::x) + 16, N(t, V::y) + 16, 0);
        }
    }
}

// The jump off: away from the wall, or down from the ceiling.
void JumpOff(CInstance* self, CInstance* other) {
    kit::Play(self, other, R::snd_jump);
    const double direct = N(self, V::direct), hspeed = N(self, V::hspeed), vspeed = N(self, V::vspeed);
    const bool up = Is(self, V::direction, 90), down = Is(self, V::direction, 270);
    OnPlayer(self, other, [&](CInstance* p, CInstance*) {
        if (up || down) {
            kit::Set(p, V::vspeed, vspeed);
            kit::Set(p, V::hspeed, (up ? -kJump : kJump) * direct);
        } else {
            kit::Set(p, V::hspeed, hspeed);
            kit::Set(p, V::vspeed, kJump);
        }
    });
    kit::Destroy(self, other);
}

}  // namespace

// The player hides and gives up its controls while the runner runs, which also keeps the triangles
// from launching a second runner; a spin in progress ends.
void qvl_Object_obj_wallrunner_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_spinner, [&] { kit::Destroy(s, o); });
    OnPlayer(self, other, [](CInstance* p, CInstance*) {
        kit::Set(p, V::visible, 0);
        kit::Set(p, V::disablecontrols, 1);
    });
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::direction, 90);
    kit::Set(self, V::speed, kTop);
    kit::Set(self, V::direct, 1);
}

// A destroy here does not end the step: the end check still runs after a jump or a run-off and may
// give the player its motion again.
void qvl_Object_obj_wallrunner_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!HasPlayer(self, other)) {
        kit::Destroy(self, other);
        return;
    }
    kit::Set(self, V::sprite_index, kit::CallScript(qvl_Script_scr_vorlorun, self, other));
    const double x = N(self, V::x), y = N(self, V::y);
    OnPlayer(self, other, [&](CInstance* p, CInstance*) {
        kit::Set(p, V::x, x);
        kit::Set(p, V::y, y - 2);
        kit::Set(p, V::speed, 0);
    });
    if (Pressed(self, other, kVkShift)) {
        JumpOff(self, other);
    } else {
        const double direct = N(self, V::direct);
        if (kit::Eq(direct, 1) || kit::Eq(direct, -1)) {
            const bool driven = Held(self, other, kVkControl) && Held(self, other, kit::Eq(direct, 1) ? kVkRight : kVkLeft);
            kit::Set(self, V::speed, N(self, V::speed) + (driven ? kGain : -kLoss));
            AlongTheWalls(self, other, kit::Eq(direct, 1) ? 1 : -1);
        }
    }
    const double speed = N(self, V::speed);
    if (kit::Lt(speed, kSlowest) || PlaceMeeting(self, other, N(self, V::x), N(self, V::y), R::obj_solid)) {
        const double direction = N(self, V::direction);
        OnPlayer(self, other, [&](CInstance* p, CInstance*) {
            kit::Set(p, V::speed, speed);
            kit::Set(p, V::direction, direction);
        });
        kit::Destroy(self, other);
    } else if (kit::Gt(speed, kTop)) {
        kit::Set(self, V::speed, kTop);
    }
}

// The floor triangles end a run coming down onto them; the ceiling ones turn it.
static_assert(R::obj_walltriangle_r == 283);
void qvl_Object_obj_wallrunner_Collision_283(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::direct, -1) || !Is(self, V::direction, 270)) return;
    ToPlayer(self, other, V::hspeed, -N(self, V::speed));
    kit::Destroy(self, other);
}

static_assert(R::obj_walltriangle_ir == 284);
void qvl_Object_obj_wallrunner_Collision_284(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::direct, 1) && Is(self, V::direction, 90))
        TurnTo(self, N(other, V::x) - 16, N(other, V::y), 180);
    else if (Is(self, V::direct, -1) && Is(self, V::direction, 0))
        TurnTo(self, N(other, V::x), N(other, V::y) + 16, 270);
}

static_assert(R::obj_walltriangle_l == 285);
void qvl_Object_obj_wallrunner_Collision_285(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::direct, 1) || !Is(self, V::direction, 270)) return;
    ToPlayer(self, other, V::hspeed, N(self, V::speed));
    kit::Destroy(self, other);
}

static_assert(R::obj_walltriangle_il == 286);
void qvl_Object_obj_wallrunner_Collision_286(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::direct, 1) && Is(self, V::direction, 180))
        TurnTo(self, N(other, V::x) + 16, N(other, V::y) + 16, 270);
    else if (Is(self, V::direct, -1) && Is(self, V::direction, 90))
        TurnTo(self, N(other, V::x) + 32, N(other, V::y), 0);
}

// The player's picture turned against the wall or ceiling it runs on, its feet on the surface.
void qvl_Object_obj_wallrunner_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    const double y = kit::Call(B::round, self, other, kit::Get(self, V::y)).Real();
    struct Pose {
        double dx, dy, angle;
    };
    Pose pose;
    double xscale = 1;
    if (Is(self, V::direct, 1)) {
        if (Is(self, V::direction, 90)) pose = {-16, 16, 90};
        else if (Is(self, V::direction, 180)) pose = {0, 32, 180};
        else pose = {16, 16, 270};
    } else {
        xscale = -1;
        if (Is(self, V::direction, 90)) pose = {16, 16, 270};
        else if (Is(self, V::direction, 0)) pose = {0, 32, 180};
        else pose = {-16, 16, 90};
    }
    DrawInPlace(self, other, N(self, V::sprite_index), N(self, V::image_index), x + pose.dx, y + pose.dy, xscale, pose.angle,
                PlayerNum(V::image_alpha));
}

// The player shows again, facing the way it came off: with the run when leaving upward.
void qvl_Object_obj_wallrunner_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double direct = N(self, V::direct);
    const double facing = Is(self, V::direction, 90) ? direct : -direct;
    OnPlayer(self, other, [&](CInstance* p, CInstance*) {
        kit::Set(p, V::visible, 1);
        kit::Set(p, V::disablecontrols, 0);
        kit::Set(p, V::direct, facing);
    });
}
