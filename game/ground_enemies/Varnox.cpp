// The varnox: a spiked crawler that clings to terrain and walks all the way round it, floor, wall,
// underside and wall again, pausing at each outer corner to turn onto the next face. It turns back
// at a wall or another enemy ahead. It runs no parent's step: no gravity, no landing, only its own
// half-pixel crawl. `dir` is the face it clings to (0 floor, 1 wall on its right, 2 ceiling, 3 wall
// on its left); `direct` 1 goes round clockwise on screen.
#include "ground_enemies/GroundEnemy.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kCrawl = 0.5;
constexpr int kCornerPause = 7;  // stopped at the corner, then as long again before contact counts

enum Face { kFloor = 0, kRightWall = 1, kCeiling = 2, kLeftWall = 3 };

bool PointIn(CInstance* self, CInstance* other, double x, double y, int object) {
    return kit::Cond(kit::Call(B::position_meeting, self, other, x, y, object));
}

// Turns back along the same face: the crawl and the sense of travel both flip.
void Reverse(CInstance* self, const CompiledVariable& speed) {
    kit::Set(self, speed, -kit::Num(self, speed));
    kit::Set(self, V::direct, -kit::Num(self, V::direct));
}

// Something in the strip ahead along one axis: `strip(true)` tests the strip for a positive speed,
// `strip(false)` the one for a negative speed.
template <class Strip> bool Blocked(const kit::Value& speed, Strip&& strip) {
    return (kit::Gt(speed, 0) && strip(true)) || (kit::Lt(speed, 0) && strip(false));
}

void Move(CInstance* self, const CompiledVariable& speed, double value, Face face) {
    kit::Set(self, speed, value);
    kit::Set(self, V::dir, face);
}

}  // namespace

void qvl_Object_obj_varnox_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ground::WalkerStart(self);
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 1);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::dir, kFloor);
}

// The start: clockwise when the player is level or to the right; then the first face it touches,
// a floor before a ceiling before a left wall before a right wall. Touching none, it stays put and
// its first step begins a corner turn.
void qvl_Object_obj_varnox_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    const double direct = ground::PlayerFrom(self, other, x) ? 1 : -1;
    kit::Set(self, V::direct, direct);
    if (PointIn(self, other, x, y + 20, R::obj_solidtop)) Move(self, V::hspeed, kCrawl * direct, kFloor);
    else if (PointIn(self, other, x, y - 1, R::obj_solid)) Move(self, V::hspeed, -kCrawl * direct, kCeiling);
    else if (PointIn(self, other, x - 9, y + 8, R::obj_solid)) Move(self, V::vspeed, kCrawl * direct, kLeftWall);
    else if (PointIn(self, other, x + 8, y + 8, R::obj_solid)) Move(self, V::vspeed, -kCrawl * direct, kRightWall);
}

// Round the corner onto the next face, by the way it was going when it stopped (speed 0 keeps it).
void qvl_Object_obj_varnox_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, R::spr_varnox);
    const kit::Value way = kit::Get(self, V::direction);
    const double direct = kit::Num(self, V::direct);
    if (kit::Eq(way, 90)) Move(self, V::hspeed, kCrawl * direct, kFloor);
    else if (kit::Eq(way, 0)) Move(self, V::vspeed, kCrawl * direct, kLeftWall);
    else if (kit::Eq(way, 270)) Move(self, V::hspeed, -kCrawl * direct, kCeiling);
    else if (kit::Eq(way, 180)) Move(self, V::vspeed, -kCrawl * direct, kRightWall);
    kit::Set(self, V::alarm, kCornerPause, 1);
}

void qvl_Object_obj_varnox_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, 0);
}

// Enemies ahead, then terrain ahead, each axis in turn; then, unless turning, lost contact means an
// outer corner: stop (direction kept) and turn there.
void qvl_Object_obj_varnox_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const Box b = BoxOf(self);
    const auto enemy = [&](double l, double t, double r, double bottom) {
        return kit::Ne(Find(self, other, l, t, r, bottom, R::obj_enemyparent, false, true), kit::kNoone);
    };
    const kit::Value h1 = kit::Get(self, V::hspeed);
    if (Blocked(h1, [&](bool fwd) {
            const double h = h1.Real();
            return fwd ? enemy(b.r, b.t, b.r + 2 * h, b.b) : enemy(b.l + 2 * h, b.t, b.l, b.b);
        }))
        Reverse(self, V::hspeed);
    const kit::Value v1 = kit::Get(self, V::vspeed);
    if (Blocked(v1, [&](bool fwd) {
            const double v = v1.Real();
            return fwd ? enemy(b.l, b.b, b.r, b.b + 2 * v) : enemy(b.l, b.t + 2 * v, b.r, b.t);
        }))
        Reverse(self, V::vspeed);
    const kit::Value h2 = kit::Get(self, V::hspeed);
    if (Blocked(h2, [&](bool fwd) {
            const double x = (fwd ? b.r : b.l) + h2.Real();
            return Rect(self, other, x, b.t, x, b.b, R::obj_solid, false);
        }))
        Reverse(self, V::hspeed);
    const kit::Value v2 = kit::Get(self, V::vspeed);
    if (Blocked(v2, [&](bool fwd) {
            const double y = (fwd ? b.b : b.t) + v2.Real();
            return Rect(self, other, b.l, y, b.r, y, fwd ? R::obj_solidtop : R::obj_solid, false);
        }))
        Reverse(self, V::vspeed);
    if (!Is(self, V::ready, 0)) return;
    if (Rect(self, other, b.l, b.t - 1, b.r, b.b + 1, R::obj_solidtop, false) ||
        Rect(self, other, b.l - 1, b.t, b.r + 1, b.b, R::obj_solid, false))
        return;
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::speed, 0);
    kit::Set(self, V::sprite_index, R::spr_varnox_turn);
    kit::Set(self, V::alarm, kCornerPause, 0);
}

void qvl_Object_obj_varnox_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// Turned onto its face; the box itself never turns.
void qvl_Object_obj_varnox_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    const double y = kit::Call(B::round, self, other, kit::Get(self, V::y)).Real();
    struct Pose {
        double dx, dy, angle;
    };
    static constexpr Pose kPoses[4] = {{0, 0, 0}, {-8, 8, 90}, {0, 15, 180}, {7, 8, 270}};
    int face = static_cast<int>(kit::Num(self, V::dir));
    if (face < kFloor || face > kLeftWall) face = kFloor;
    const Pose& p = kPoses[face];
    // On the floor the height is drawn as it is, unrounded.
    const double drawnY = face == kFloor ? kit::Num(self, V::y) : y + p.dy;
    kit::Call(B::draw_sprite_ext, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index), x + p.dx,
              drawnY, kit::Get(self, V::direct), 1, p.angle, kit::kWhite, 1);
}
