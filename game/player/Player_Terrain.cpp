// The player's step: landing on floors and platforms, following slopes, the one behaviour of its
// mode, walls, ceilings, ducking and the action key, entering water and the room's top and bottom.
// Every box edge is read afresh, so each pass of a loop sees the position the loop just moved to.
#include "level_runtime/Parents.h"
#include "player/Player.h"

namespace {

using namespace player;

constexpr double kSlopeRise = -0.85;   // rising faster than this, a slope does not pull the player back
constexpr double kTopLimit = -96;

// What every landing clears: the second jump phase and the per-flight counters.
void LandingResets(CInstance* self) {
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::gravity, 0);
    if (Is(self, V::jumpnow, 2)) kit::Set(self, V::jumpnow, 0);
    for (const CompiledVariable* v : {&V::hitpoint, &V::powerupfly, &V::walljump, &V::squirrelpropel, &V::doublejump})
        kit::Set(self, *v, 0);
}

// A floor found in this frame's fall is landed on when the feet are less than 5 pixels below where
// its top was before its last move, and no solid lies between the upper body and that top. A spin
// onto an enemy's head platform meets the enemy first, and where that destroys it there is nothing
// left to land on.
void Land(CInstance* self, CInstance* other) {
    if (!kit::Gt(kit::Get(self, V::vspeed), 0)) return;
    const Box box = BoxOf(self);
    const kit::Value floor = kit::Call(B::collision_rectangle, self, other, box.l, box.b, box.r,
                                       box.b + kit::Num(self, V::vspeed), R::obj_solidtop, 0, 0);
    if (kit::Eq(floor, kit::kNoone)) return;
    const double top = kit::GetOf(floor.Int(), V::y).Real();
    if (!kit::Lt(box.b, kit::GetOf(floor.Int(), V::yprevious).Real() + 5)) return;
    if (Rect(self, other, box.l, box.t + 4, box.r, top - 1, R::obj_solid, true)) return;
    if (Is(self, V::stompstyle, 1) && parents::SpinOntoCarrier(self, other, floor)) return;
    kit::Set(self, V::y, top - 32);
    LandingResets(self);
}

void FollowSlopes(CInstance* self, CInstance* other) {
    Box box = BoxOf(self);
    if (Rect(self, other, box.l, box.b, box.r, box.b + 4, R::obj_slopeparent, true) &&
        !Rect(self, other, box.l, box.b - 4, box.r, box.b - 4, R::obj_slopeparent, true) && Is(self, V::state, 1))
        kit::Set(self, V::y, kit::Num(self, V::y) + 4);
    box = BoxOf(self);
    const auto inSlope = [&] {
        const Box now = BoxOf(self);
        return Rect(self, other, now.l, now.b - 4, now.r, now.b, R::obj_slopeparent, true);
    };
    if (!inSlope() || Rect(self, other, box.l, box.b - 8, box.r, box.b - 8, R::obj_slopeparent, true)) return;
    if (kit::Gt(kit::Get(self, V::vspeed), 0)) LandingResets(self);
    // A rise of exactly 0.85 still rides the slope; only a faster one leaves it.
    if (kit::Ge(kit::Get(self, V::vspeed), kSlopeRise))
        while (inSlope()) kit::Set(self, V::y, kit::Num(self, V::y) - 1);
}

// One behaviour per frame: swimming over everything, then climbing, the wall, or the controller.
void RunMode(CInstance* self, CInstance* other) {
    if (!Is(self, V::isswim, 0)) kit::EventUser(self, other, 3);
    else if (Is(self, V::state, 3)) kit::EventUser(self, other, 4);
    else if (Is(self, V::state, 4)) kit::EventUser(self, other, 5);
    else kit::EventUser(self, other, 2);
}

// The strips leave out the top 4 rows and the bottom row, so floors and slope rises are no walls.
// The push-out stops when the point 4 below the top at x is in a solid: wedged, it stays.
void StopAtWalls(CInstance* self, CInstance* other) {
    const kit::Value h = kit::Get(self, V::hspeed);
    const auto wedged = [&] {
        return Point(self, other, kit::Num(self, V::x), kit::Num(self, V::bbox_top) + 4, R::obj_solid, false);
    };
    Box box = BoxOf(self);
    if (kit::Gt(h, 0) && Rect(self, other, box.r, box.t + 4, box.r + 1, box.b - 1, R::obj_solid, true)) {
        kit::Set(self, V::hspeed, 0);
        for (box = BoxOf(self); Rect(self, other, box.r, box.t + 4, box.r, box.b - 1, R::obj_solid, true) && !wedged();
             box = BoxOf(self))
            kit::Set(self, V::x, kit::Num(self, V::x) - 1);
    } else if (kit::Lt(h, 0) && Rect(self, other, box.l - 1, box.t + 4, box.l, box.b - 1, R::obj_solid, true)) {
        kit::Set(self, V::hspeed, 0);
        for (box = BoxOf(self); Rect(self, other, box.l, box.t + 4, box.l, box.b - 1, R::obj_solid, true) && !wedged();
             box = BoxOf(self))
            kit::Set(self, V::x, kit::Num(self, V::x) + 1);
    }
}

// Only full solids stop a rise; one-way platforms are let through.
void StopAtCeiling(CInstance* self, CInstance* other) {
    if (!kit::Lt(kit::Get(self, V::vspeed), 0)) return;
    Box box = BoxOf(self);
    if (!Rect(self, other, box.l, box.t, box.r, box.t, R::obj_solid, true)) return;
    if (kit::Gt(kit::Get(self, V::state), 1))
        for (; Rect(self, other, box.l, box.t + 1, box.r, box.t + 1, R::obj_solid, true); box = BoxOf(self))
            kit::Set(self, V::y, kit::Num(self, V::y) + 1);
    kit::Set(self, V::vspeed, 0);
    if (Is(self, V::noisy, 0) && kit::Lt(kit::Get(self, V::state), 3)) {
        kit::Play(self, other, R::snd_bump);
        kit::Set(self, V::jumpnow, 2);
        if (GlobalIs(V::powerup, kBee)) kit::Set(self, V::powerupfly, 128);   // the bee's flight is spent
    }
}

void DuckAndAction(CInstance* self, CInstance* other) {
    const kit::Value state = kit::Get(self, V::state);
    if (!kit::Lt(state, 3)) {
        kit::Set(self, V::isduck, 0);
        kit::Set(self, V::stompstyle, 0);
        return;
    }
    if (kit::Ne(state, 2) && Is(self, V::disablecontrols, 0)) {
        const bool down = Held(self, other, kVkDown);
        if (down && !GlobalIs(V::powerup, 0) && !GlobalIs(V::powerup, kFrog) && Is(self, V::holding, 0) &&
            Is(self, V::noisy, 0)) {
            kit::Set(self, V::isduck, 1);
        } else if (!down) {
            const Box box = BoxOf(self);
            // Under a low ceiling the player stays ducked.
            if (!Rect(self, other, box.l, box.t - 16, box.r, box.t, R::obj_solid, true)) kit::Set(self, V::isduck, 0);
        }
    }
    // The action itself runs in the next frame's alarm phase.
    if (Pressed(self, other, kVkControl) && kit::Eq(kit::GetOf(R::obj_levelmanager, V::barrier), 0))
        kit::Set(self, V::alarm, 1, 10);
}

void EnterWater(CInstance* self, CInstance* other) {
    if (!Meeting(self, other, R::obj_swim) || !Is(self, V::isswim, 0)) return;
    kit::Set(self, V::isswim, 1);
    for (const CompiledVariable* v : {&V::powerupfly, &V::walljump, &V::squirrelpropel, &V::doublejump}) kit::Set(self, *v, 0);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    // Dropping in from above (not walking in from the side) stops the fall with a splash.
    if (Point(self, other, x, y + 33, R::obj_swim, false) && !Point(self, other, x, y, R::obj_swim, false)) {
        kit::Set(self, V::vspeed, 0);
        const int splash = kit::Call(B::instance_create, self, other, x - 8, y + 17, R::obj_smoke).Int();
        kit::SetOf(splash, V::sprite_index, R::spr_splash);
        kit::SetOf(splash, V::depth, -6);
    }
    kit::Set(self, V::isfloating, 0);
    if (Is(self, V::floatnow, 1)) {
        Stop(self, other, R::snd_spin);
        kit::Set(self, V::floatnow, 0);
    }
    if (kit::Gt(kit::Get(self, V::state), 2)) kit::Set(self, V::state, 2);
}

// The top of the view may be left by a little; below the room the player dies, unless the regal
// crown bounces it back, once per flight (doublejump -1 until the next landing).
void RoomLimits(CInstance* self, CInstance* other) {
    if (kit::Lt(kit::Get(self, V::y), kTopLimit)) {
        kit::Set(self, V::y, kTopLimit);
        return;
    }
    const kit::Value height = kit::Get(self, V::room_height);
    if (!kit::Gt(kit::Get(self, V::bbox_top), height)) return;
    if (GlobalIs(V::powerup, kCrown) && !Is(self, V::doublejump, -1)) {
        kit::Set(self, V::doublejump, -1);
        kit::Set(self, V::vspeed, -4.5);
        kit::Set(self, V::y, kit::Num(self, V::y) - 8);
        kit::Set(self, V::jumpnow, 1);
        kit::Play(self, other, R::snd_jump);
        kit::Play(self, other, R::snd_stomp);
        return;
    }
    kit::Call(B::instance_create, self, other, kit::Get(self, V::x), height.Real() - 32, R::obj_deadvorlo);
    kit::Call(B::instance_destroy, self, other);
}

}  // namespace

void qvl_Object_obj_vorlo_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Land(self, other);
    FollowSlopes(self, other);
    RunMode(self, other);
    StopAtWalls(self, other);
    StopAtCeiling(self, other);
    DuckAndAction(self, other);
    EnterWater(self, other);
    RoomLimits(self, other);
}
